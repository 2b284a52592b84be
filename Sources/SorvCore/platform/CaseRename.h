#pragma once
// A change of name that only changes letter case, done in two renames through a hidden
// name in the item's folder, so that a disk that treats both spellings as one name still
// takes the new one.
//
// The hidden name is ".sorvane-rename-" and a UUID made from the two paths, not a random
// one: the journal row of the operation holds both paths, so after a crash between the
// two renames the item can be found again and given a proper name (`recover`). Without
// that, the item would sit under a hidden name no record points to.
//
// Stateless; any thread may call. Nothing here ever replaces an existing item.

#include <optional>
#include <string>

namespace sorv::CaseRename {

/// ".sorvane-rename-" + an upper-case UUID derived from `from` and `to`, in the folder of
/// `from`. The same two paths always give the same name; swapped, they give another.
[[nodiscard]] std::string temporaryPath(const std::string& from, const std::string& to);

/// Renames `from` to `to` through `temporaryPath(from, to)`. When the second rename fails
/// the item is renamed back to `from` (when that fails too it stays under the hidden
/// name) and the second rename's error is thrown; a failure of the first is thrown as is.
void rename(const std::string& from, const std::string& to);

/// After an interruption: when an item sits under `temporaryPath(from, to)`, gives it back
/// the name `from` (where it was before the rename began) or, when that name is taken,
/// `to`. Gives where the item is afterwards (still the hidden path when both names are
/// taken), or absent when nothing was left there. Never throws.
[[nodiscard]] std::optional<std::string> recover(const std::string& from, const std::string& to);

} // namespace sorv::CaseRename
