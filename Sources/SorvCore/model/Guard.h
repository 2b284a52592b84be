#pragma once
// The last check before any file operation touches a path: the fixed refusals that no
// rule, setting or lesson can lift. The planner asks for every item it considers, the
// executor again for every path of every operation, the learner before it learns from a
// path.
//
// Paths are judged in their full form (`full`): standardized, with the symbolic links of
// the nearest existing folder resolved, and the last component never followed. Resolved
// roots and package answers are memoized for 2 seconds. Never throws; any thread may call.

#include "values/ShortMemo.h"
#include "values/TextHash.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorv::Guard {

/// Refusals of an engine's data folder (`Safety::OwnDataFolder`) and of what lies in it.
inline constexpr const char* kOwnDataFolder =
    "It is Sorvane File\u2019s data folder, which holds the undo records of every tidy.";
inline constexpr const char* kInOwnDataFolder =
    "It is in Sorvane File\u2019s data folder, which holds the undo records of every tidy.";

/// Folders, relative to the home folder, whose contents their apps manage.
[[nodiscard]] const std::vector<std::string>& managedFolders();

/// The process-wide memo of resolved roots ("root|…") and package answers ("pkg|…").
ShortMemo& memo();

/// The sentence that says why `path` must never be touched, or absent when it may be.
/// `roots` are the folders the user chose for the operation.
[[nodiscard]] std::optional<std::string> refusal(const std::string& path,
                                                 const std::vector<std::string>& roots);

/// `refusal` for the many paths of one operation with the same roots. The roots, the home
/// folder and the app data folders are worked out when it is made, and the full form of
/// each folder the first time a path in it is judged: a plan of 100,000 items in one
/// folder resolves that folder once. Make one per operation, so that what it remembers
/// is no older than the operation. One thread at a time.
class Checker {
  public:
    explicit Checker(const std::vector<std::string>& roots);

    [[nodiscard]] std::optional<std::string> refusal(const std::string& path);

  private:
    /// `refusal` worked out in full for the path in its full form.
    std::optional<std::string> judge(const std::string& full);
    /// Whether the name in a folder (its full form, lowered) can change what the folder's
    /// other items are told: the folder holds one of the places the checks name (or is the
    /// home folder or two levels below it).
    bool nameMatters(const std::string& lowFolder) const;

    /// Per folder (full form): absent when the name matters; else what every item in it is
    /// told before its own name is looked at (nothing when it may be touched).
    std::unordered_map<std::string, std::optional<std::optional<std::string>>> m_verdicts;
    std::unordered_set<std::string> m_lowNamedParents; // the folders that hold a named place, lowered
    std::vector<std::string> m_roots, m_lowRoots;      // full forms, and lowered
    std::string m_home, m_lowHome;
    std::vector<std::string> m_lowAppData; // snap and the XDG base folders, lowered
    std::vector<std::string> m_lowOwnData; // the engines' data folders, lowered
    std::string m_lowDemo;                 // the demo folder's full form, lowered
    // Looked up by a folder's text as it stands in the path asked about, without a copy.
    struct Folder {
        std::string full;
        /// Its entry in `m_verdicts`, once looked for (entries never move).
        const std::optional<std::optional<std::string>>* verdict = nullptr;
    };
    std::unordered_map<std::string, Folder, TextHash, std::equal_to<>>
        m_folders; // standardized folder → full form
};

/// The form `refusal` judges a path in.
[[nodiscard]] std::string full(const std::string& path);

/// Whether components below the home folder (the first being the Library folder) lie in
/// a cloud drive's provider folder.
[[nodiscard]] bool cloudArea(const std::vector<std::string>& components);

} // namespace sorv::Guard
