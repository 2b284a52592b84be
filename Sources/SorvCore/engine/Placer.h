#pragma once
// The placing step of one plan build: where exactly each candidate goes, what may not be
// done (folders into themselves, names and paths too long, protected destinations, items
// that cannot leave their disk), how a taken name is handled by the setup's clash policy,
// and free names for copies and archives.
//
// One Placer lives for one build. It keeps the targets already given to items of the plan
// (in lower case, so two items never share a path even on a volume that ignores case), the
// existing items it must never replace, the verdict on every destination folder (asked once
// per folder), and the next free number per folder and name, so that thousands of same-named
// items into one folder do not test the same numbers again and again.
//
// Placing never throws; every refusal is a reason. The disk is only read. Not thread-safe:
// one build, one thread.

#include "model/Plan.h"
#include "model/Profile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace sorv {

class Placer {
  public:
    static constexpr std::size_t kMaxNameBytes = 255;
    static constexpr std::size_t kMaxPathBytes = 992;

    struct Settings {
        std::string root; // the plan's root
        ClashPolicy onClash = ClashPolicy::keepBoth;
        bool automatic = false;  // a watch or schedule run
        bool allowTrash = false; // the setup's automation may send items to the Trash
        std::vector<std::string> protectionRoots;
        std::unordered_set<std::string> cantMove; // canonical paths
    };

    /// A candidate as the rule's actions left it.
    struct Candidate {
        PlanItem item;
        std::string targetFolder;
        std::string name;
        bool placing = false;
        bool trash = false;
    };

    struct AlreadyInPlace {};
    struct Refused {
        std::string reason;
    };
    using Outcome = std::variant<PlanItem, Refused, AlreadyInPlace>;

    explicit Placer(Settings settings);

    [[nodiscard]] Outcome place(const Candidate& candidate);
    /// The same, taking the candidate's item over when it is planned; a refused or
    /// already placed candidate is left as it was.
    [[nodiscard]] Outcome place(Candidate&& candidate);

    /// Marks an existing item that this plan must never replace under "replace if older":
    /// one the tidy acts on (moves, renames, copies, tags, trashes), or one that must not be
    /// touched (protected, recent, still arriving, named by a lesson, ignored, left out by
    /// the scan). An item heading for its name keeps both instead. Call before placing.
    void spare(const std::string& url);

    /// Whether placing the candidate would leave its item exactly as it is: not trashed,
    /// not moved or renamed, and nothing copied, archived or tagged. Such an item is counted
    /// as already in place, and may be replaced by a newer one.
    [[nodiscard]] static bool leavesUntouched(const Candidate& candidate);

    /// Whether the name at `url` is taken: reserved by this plan or present on disk, unless
    /// it is `besides` itself (the same path, or the same file under another letter case).
    [[nodiscard]] bool taken(const std::string& url, const std::optional<std::string>& besides);
    /// `url` when it is not taken, else the first free "base n.ext" (n from 2).
    [[nodiscard]] std::string unique(const std::string& url, const std::optional<std::string>& besides);
    /// Why nothing may be put into `folder`, or absent when it may. Asked once per folder.
    [[nodiscard]] std::optional<std::string> destinationProblem(const std::string& folder);

    /// The folder as items put into it really end up: a folder below the root reached
    /// through a link (a kind folder that is a link to another place) becomes the place
    /// the link leads to, so that the never-touch checks, the names taken there and the
    /// preview all see that place. Other folders stay as they are.
    [[nodiscard]] std::string realFolder(const std::string& folder);
    /// Why no folder can be made or used at `folder`: the nearest existing item on its way
    /// is not a folder (a file named like a kind folder, a dangling link). Absent when the
    /// folder can be used. Asked once per folder.
    [[nodiscard]] std::optional<std::string> blockedFolder(const std::string& folder);

    /// Why the link `item` would break if it were moved into `folder`: it holds a relative
    /// path that would not lead from there to what it leads to now. Absent for any other
    /// item, and for a link that leads to the same place from both folders.
    [[nodiscard]] std::optional<std::string> brokenByMove(const FileItem& item, const std::string& folder);

    /// How often destination folders were actually checked (not answered from memory).
    std::size_t destinationChecks() const { return m_destinationChecks; }

  private:
    static const std::string& placedName(const Candidate& candidate);
    static bool staysWhereItIs(const Candidate& candidate);
    // The same, given the candidate's target folder and its item's path, both standard.
    static bool staysWhereItIs(const Candidate& candidate, const std::string& targetFolder,
                               const std::string& here);
    std::optional<std::string> resolveExtras(PlanItem& item);
    void reserve(const std::string& url);
    bool isReserved(const std::string& url) const;
    bool existsOnDisk(const std::string& url);
    bool isItself(const std::string& url, const std::optional<std::string>& besides) const;
    bool isItselfStandard(const std::string& a, const std::string& b) const; // both standard
    bool onAnotherVolume(const FileItem& item, const std::string& targetFolder);
    std::optional<std::string> volumeOf(const std::string& folder);

    Settings m_settings;
    std::unordered_set<std::string> m_reserved;
    std::unordered_set<std::string> m_spared;                                       // same keys as m_reserved
    std::unordered_map<std::string, std::optional<std::string>> m_destinationCache; // by key
    std::unordered_map<std::string, std::optional<std::string>> m_destinationByPath; // by exact path
    std::unordered_map<std::string, long long> m_nextNumber;
    std::unordered_map<std::string, std::optional<std::string>> m_volumes;
    std::unordered_map<std::string, bool> m_folderExists;       // by exact path
    std::optional<std::pair<std::string, bool>> m_lastFolder;   // the one asked last, of m_folderExists
    std::unordered_map<std::string, std::string> m_realFolders; // by exact path
    std::unordered_map<std::string, std::optional<std::string>> m_blockedFolders; // by exact path
    std::size_t m_destinationChecks = 0;
};

} // namespace sorv
