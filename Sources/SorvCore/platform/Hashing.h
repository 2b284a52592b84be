#pragma once
// SHA-256 digests as 64 lower-case hexadecimal digits.
//
// Used to verify copies made on another disk, to find duplicate files, and to name the
// folder-claim lock files. Stateless: any thread may call these at any time.

#include "values/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorv::Hashing {

/// Digest of the contents of the regular file at `path`, read in 1 MiB pieces.
/// Absent when the file cannot be opened, is not a regular file (a link is not followed,
/// and a pipe or device is never opened), or when any read fails: a partial read never yields a digest, so
/// two files that both fail at the same place can never look the same.
[[nodiscard]] std::optional<std::string> sha256(const std::string& path);

/// Digest of the bytes.
[[nodiscard]] std::string sha256(const Bytes& data);

/// Digest of the bytes of a text (for example a lower-cased folder path).
[[nodiscard]] std::string sha256Text(std::string_view text);

} // namespace sorv::Hashing
