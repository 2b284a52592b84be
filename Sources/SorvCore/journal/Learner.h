#pragma once
// The learner: turns what the user does after a tidy into lessons and rule suggestions.
//
// Items put back with Undo, and items moved away from where a rule put them, become keepOut
// lessons for that rule; "Always Leave This Alone" becomes a leaveAlone lesson; repeated
// filing by hand becomes a RuleSuggestion (`observe`).
//
// State: none in memory. Everything lives in the store's settings table under the keys below,
// read with `Store::setting` (absent or undecodable = the default) and written whole with
// `Store::setSetting` (failures ignored). No operation throws or reports a failure; each
// ends having written what it could.
//
// Threads: the property accessors read and write without the lock. Every read-modify-write
// operation holds the learner's own non-recursive lock from its first read to its last write,
// and never calls another locked operation. The learning passes run on a preview's background
// task; the app's calls come from its main thread. `observe` walks the folders to find moved
// items before it takes the lock, so the main thread never waits on a walk. Two programs
// each have their own learner on one database: the last write of a key wins.
//
// Ownership: the engine facade builds one learner on its store; the store outlives it.

#include "journal/Lesson.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

class Store;
struct Profile;
struct RunRecord;
struct OpRecord;

class Learner {
  public:
    /// One item of a setup's source folder as it was at the last observation.
    struct Seen {
        std::string path; // source folder + "/" + name
        std::int32_t fsid0 = 0;
        std::int32_t fsid1 = 0;
        std::uint64_t inode = 0; // of the item itself, a link not followed
        DateTime at;
    };

    /// Whether an undo put back a whole run or only one item of it.
    enum class UndoScope { wholeRun, singleItem };

    // Settings keys.
    static constexpr std::string_view kEnabledKey = "learnEnabled";
    static constexpr std::string_view kLessonsKey = "lessons";
    static constexpr std::string_view kSuggestionsKey = "ruleSuggestions";
    static constexpr std::string_view kDismissedKey = "learnDismissed";
    static constexpr std::string_view kCountsKey = "learnCounts";
    static constexpr std::string_view kExamplesKey = "learnExamples";
    static constexpr std::string_view kSeenOpsKey = "learnSeenOps";
    /// "learnSeen." + the setup's upper-case UUID text.
    static std::string seenKey(const Uuid& profileID);

    static constexpr std::size_t kMaxSeenOps = 5000;
    static constexpr std::size_t kMaxSeen = 5000;
    static constexpr std::size_t kMaxExamples = 5;
    /// A whole-run undo of more candidates than this teaches nothing.
    static constexpr std::size_t kMaxUndoCandidates = 25;
    static constexpr double kMovedOutWindow = 604800; // 7 days
    static constexpr int kMovedOutLimit = 2000;
    static constexpr double kSeenMaxAge = 2592000; // 30 days
    static constexpr std::int64_t kMovedOutThreshold = 2;
    static constexpr std::int64_t kSuggestThreshold = 3;

    explicit Learner(Store& store);
    Learner(const Learner&) = delete;
    Learner& operator=(const Learner&) = delete;

    /// `learnEnabled`, true when absent.
    bool enabled() const;
    void setEnabled(bool on);
    /// `lessons` in the order they were added; empty when absent or unreadable.
    std::vector<Lesson> lessons() const;
    void setLessons(const std::vector<Lesson>& lessons);
    /// `ruleSuggestions` in the order they were added; empty when absent or unreadable.
    std::vector<RuleSuggestion> suggestions() const;
    void setSuggestions(const std::vector<RuleSuggestion>& suggestions);

    /// Forgets the lesson with that id.
    void remove(const Uuid& lessonID);
    /// Forgets what was learned: lessons, suggestions, counters, settled operations, dismissed
    /// keys and the seen lists of existing setups. `learnEnabled` and the examples stay.
    void reset();
    /// Withdraws a suggestion for good: its key never yields a suggestion again until a reset.
    void dismiss(const RuleSuggestion& suggestion);
    /// The item at `url` is never touched again, in every folder setup (`profileID` is accepted
    /// and not stored).
    void leaveAlone(const std::string& url, const std::optional<Uuid>& profileID = std::nullopt);
    /// Learns from the operations an undo just put back: each item a rule moved or trashed
    /// teaches that rule to keep out of items named like it.
    void learnFromUndo(const RunRecord& run, const std::vector<OpRecord>& reversed, UndoScope scope);
    /// Learns from items of the setup's tidies of the last 7 days that the user moved away from
    /// where a rule put them: the second such item of one name pattern adds a keepOut lesson.
    void checkMovedOut(const Profile& profile, DateTime now);
    /// Compares the setup's source folder with the last look, counts items the user filed by
    /// hand and suggests a move rule at the third of a kind; then remembers the folder.
    void observe(const Profile& profile, DateTime now);

    /// Generalises a file name into a shell glob of lower-case names ("IMG_1234.JPG" →
    /// "img_*.jpg"), or the escaped lower-case name when that gives nothing useful. The result
    /// always matches the name it was made from under `Lesson::patternMatches`.
    static std::string pattern(std::string_view name);
    /// A "\" before every "*", "?", "[", "]" and "\".
    static std::string escape(std::string_view text);

  private:
    using Counts = std::map<std::string, std::int64_t>;
    using Examples = std::map<std::string, std::vector<std::string>>;

    // Settings access: an absent or undecodable value reads as empty; writes ignore failures.
    std::optional<Json> read(std::string_view key) const;
    void write(std::string_view key, const Json& value) const;
    template <class T> std::vector<T> readList(std::string_view key) const {
        auto j = read(key);
        if (!j) return {};
        try {
            return json::arrayOf<T>(*j);
        } catch (const std::exception&) {
            return {};
        }
    }
    Counts readCounts() const;
    Examples readExamples() const;

    Store& m_store;
    mutable std::mutex m_lock;
};

namespace json {
template <> Learner::Seen as<Learner::Seen>(const Json& value);
} // namespace json
Json toJson(const Learner::Seen& seen);

} // namespace sorv
