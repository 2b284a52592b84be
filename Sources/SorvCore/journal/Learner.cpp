// The learner's state, the lessons from undos and from items moved out of place, and the
// commands of the app's "Learned" list.
#include "journal/Learner.h"

#include "journal/JournalRecords.h"
#include "journal/Store.h"
#include "model/Paths.h"
#include "model/Profile.h"
#include "platform/FileOps.h"
#include "platform/Trash.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <set>

namespace sorv {

namespace {

constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

// Both learning passes use this to avoid storing a lesson twice. The setup is part of the match: a
// lesson tied to one setup does not count as known for another, and an absent setup equals only an
// absent setup.
bool isKeepOut(const Lesson& l, std::string_view rule, std::string_view pattern,
               const std::optional<Uuid>& setup) {
    return l.kind == Lesson::Kind::keepOut && l.ruleName && sameText(*l.ruleName, rule) &&
           sameText(l.pattern, pattern) && l.profileID == setup;
}

} // namespace

Learner::Learner(Store& store) : m_store(store) {}

// ---- Settings ----

std::optional<Json> Learner::read(std::string_view key) const {
    return m_store.settingJson(key);
}

void Learner::write(std::string_view key, const Json& value) const {
    m_store.setSettingJson(key, value);
}

// One value that is not an integer discards the whole map, since the half-filled result is dropped
// in the catch. Counting then starts again from zero.
Learner::Counts Learner::readCounts() const {
    auto j = read(kCountsKey);
    if (!j) return {};
    try {
        Counts out;
        for (const auto& [key, value] : json::object(*j).items())
            out[key] = json::as<std::int64_t>(value);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

Learner::Examples Learner::readExamples() const {
    auto j = read(kExamplesKey);
    if (!j) return {};
    try {
        Examples out;
        for (const auto& [key, value] : json::object(*j).items())
            out[key] = json::arrayOf<std::string>(value);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

// A stored value that is not a boolean also reads as on, so learning stops only on a readable
// false.
bool Learner::enabled() const {
    auto j = read(kEnabledKey);
    if (!j) return true;
    try {
        return json::as<bool>(*j);
    } catch (const std::exception&) {
        return true;
    }
}

void Learner::setEnabled(bool on) {
    write(kEnabledKey, Json(on));
}

std::vector<Lesson> Learner::lessons() const {
    return readList<Lesson>(kLessonsKey);
}

void Learner::setLessons(const std::vector<Lesson>& lessons) {
    write(kLessonsKey, toJson(lessons));
}

std::vector<RuleSuggestion> Learner::suggestions() const {
    return readList<RuleSuggestion>(kSuggestionsKey);
}

void Learner::setSuggestions(const std::vector<RuleSuggestion>& suggestions) {
    write(kSuggestionsKey, toJson(suggestions));
}

// ---- Commands of the app ----

void Learner::remove(const Uuid& lessonID) {
    std::lock_guard lock(m_lock);
    auto lessons = readList<Lesson>(kLessonsKey);
    std::erase_if(lessons, [&](const Lesson& l) { return l.id == lessonID; });
    write(kLessonsKey, toJson(lessons));
}

// The seen lists have one key for each setup, so they are deleted by walking the store's profiles.
// Afterwards `observe` finds no earlier look to compare with and at first only records the folder,
// while `checkMovedOut` judges operations still inside its window afresh.
void Learner::reset() {
    std::lock_guard lock(m_lock);
    for (auto key : {kLessonsKey, kSuggestionsKey, kCountsKey, kSeenOpsKey, kDismissedKey})
        m_store.deleteSetting(key);
    for (const auto& profile : m_store.profiles())
        m_store.deleteSetting(seenKey(profile.id));
}

void Learner::dismiss(const RuleSuggestion& suggestion) {
    std::lock_guard lock(m_lock);
    auto suggestions = readList<RuleSuggestion>(kSuggestionsKey);
    std::erase_if(suggestions, [&](const RuleSuggestion& s) { return s.id == suggestion.id; });
    write(kSuggestionsKey, toJson(suggestions));
    auto dismissed = readList<std::string>(kDismissedKey);
    // The suggestion was removed by its id, but an id is random for each suggestion. The key is
    // built from setup, match, value and folder, so `observe` recognises the same idea when it
    // comes up again.
    dismissed.push_back(suggestion.key());
    write(kDismissedKey, Json(dismissed));
}

void Learner::leaveAlone(const std::string& url, const std::optional<Uuid>& /*profileID*/) {
    std::lock_guard lock(m_lock);
    const std::string canonical = Paths::canonical(url);
    // Such a path cannot be stored: writing it would fail the whole list.
    if (!path::isValidUtf8(canonical)) return;
    auto lessons = readList<Lesson>(kLessonsKey);
    // Compared in lower case because `Lesson::blocks` compares these paths that way; two spellings
    // differing only in case would be the same lesson.
    const std::string lower = TextKey::lower(canonical);
    for (const auto& l : lessons)
        if (l.kind == Lesson::Kind::leaveAlone && TextKey::lower(l.pattern) == lower) return;
    // The two empty values are the setup and the rule. Without a setup the lesson passes the setup
    // test of `Lesson::blocks` everywhere, and that kind never looks at the rule.
    lessons.emplace_back(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, canonical,
                         "You chose Always Leave This Alone");
    write(kLessonsKey, toJson(lessons));
}

// ---- Lessons from undos ----

void Learner::learnFromUndo(const RunRecord& run, const std::vector<OpRecord>& reversed, UndoScope scope) {
    if (!enabled()) return;
    // These point into `reversed`, which outlives the call, so no record is copied.
    std::vector<const OpRecord*> candidates;
    for (const auto& op : reversed) {
        // A keepOut lesson belongs to a rule, so an operation without one has nothing to teach.
        if (!op.rule) continue;
        // Putting back an older item that a moved one had replaced says nothing about the rule.
        const bool teaches =
            op.kind == OpKind::move || (op.kind == OpKind::trash && op.extra.value_or("") != "replaced");
        if (teaches) candidates.push_back(&op);
    }
    if (candidates.empty()) return;
    // Putting back a whole large tidy is a change of mind about the tidy, not about the items.
    if (scope == UndoScope::wholeRun && candidates.size() > kMaxUndoCandidates) return;

    std::lock_guard lock(m_lock);
    auto lessons = readList<Lesson>(kLessonsKey);
    // A run without a setup id gives lessons without one, and `Lesson::blocks` applies those in
    // every setup.
    const std::optional<Uuid> setup = run.profileID ? Uuid::parse(*run.profileID) : std::nullopt;
    for (const OpRecord* op : candidates) {
        // Taken from the source, not the destination: this is the name the item has again after
        // the undo, and so the one the rule will meet next time.
        const std::string name = path::lastComponent(op->src);
        if (!path::isValidUtf8(name) || !path::isValidUtf8(*op->rule)) continue;
        const std::string pattern = Learner::pattern(name);
        // The search includes lessons added earlier in this loop. Undoing "IMG_1.jpg" and
        // "IMG_2.jpg" gives "img_*.jpg" twice, and the second finds the first and adds nothing.
        const bool known = std::any_of(lessons.begin(), lessons.end(), [&](const Lesson& l) {
            return isKeepOut(l, *op->rule, pattern, setup);
        });
        if (known) continue;
        std::string because = "You put ";
        because.append(kOpen).append(name).append(kClose).append(" back with Undo");
        lessons.emplace_back(Lesson::Kind::keepOut, setup, *op->rule, pattern, std::move(because));
    }
    write(kLessonsKey, toJson(lessons));
}

// ---- Lessons from items moved out of place ----

void Learner::checkMovedOut(const Profile& profile, DateTime now) {
    // Each filed operation ends in one of two ways: left open, to be looked at again on a later
    // pass, or settled, so that it is never judged twice. Only an item that has left its place
    // without a recorded move, a match in a Trash or the loss of its folder raises a counter.
    if (!enabled()) return;
    const std::vector<OpRecord> filed =
        m_store.recentFiled(profile.id, now.adding(-kMovedOutWindow), kMovedOutLimit);
    if (filed.empty()) return;

    std::lock_guard lock(m_lock);
    const auto seenOps = readList<std::int64_t>(kSeenOpsKey);
    // An id in this set is skipped for good, which keeps one moved item from raising its counter
    // on every pass.
    std::set<std::int64_t> settled(seenOps.begin(), seenOps.end());
    Counts counts = readCounts();
    auto lessons = readList<Lesson>(kLessonsKey);
    const std::string homeTrashFiles = path::appending(Trash::homeTrash(), "files");
    const std::string setup = profile.id.text();

    for (const auto& op : filed) {
        if (settled.count(op.id)) continue;
        if (!op.dst || !op.rule) continue;
        const std::string& dst = *op.dst;
        // Still where the rule put it: looked at again while it stays within the window. The
        // item itself counts, so a moved symbolic link that dangles is still where it was put.
        if (FileOps::exists(dst)) continue;
        if (m_store.currentLocation(dst, op.id) != dst) { // the system itself moved it on
            settled.insert(op.id);
            continue;
        }
        const std::string name = path::lastComponent(dst);
        // Thrown away: into the home Trash, or into the Trash of the disk it was filed on.
        auto trashes = Trash::filesFoldersFor(dst);
        trashes.push_back(homeTrashFiles);
        if (std::any_of(trashes.begin(), trashes.end(), [&](const std::string& files) {
                return FileOps::exists(path::appending(files, name));
            })) {
            settled.insert(op.id);
            continue;
        }
        // A missing parent folder says nothing about a choice made for this one item, so the
        // operation is settled without being counted.
        if (!FileOps::exists(path::deletingLastComponent(dst))) { // the whole folder is gone
            settled.insert(op.id);
            continue;
        }
        // Settled before the text checks and the threshold, so an item that teaches nothing yet is
        // still counted at most once.
        settled.insert(op.id);
        if (!path::isValidUtf8(name) || !path::isValidUtf8(*op.rule)) continue;
        const std::string pattern = Learner::pattern(name);
        // The "out|" prefix keeps these counters apart from the "hand|" ones that `observe` stores
        // in the same map.
        const std::string key = "out|" + setup + "|" + *op.rule + "|" + pattern;
        // A new key starts at 0. The first "IMG_1.jpg" moved out makes 1 and stops below the
        // threshold of 2; a later "IMG_7.jpg" shares the pattern "img_*.jpg", makes 2 and adds the
        // lesson.
        const std::int64_t count = ++counts[key];
        if (count < kMovedOutThreshold) continue;
        const bool known = std::any_of(lessons.begin(), lessons.end(), [&](const Lesson& l) {
            return isKeepOut(l, *op.rule, pattern, profile.id);
        });
        // Counters are not cleared once a lesson exists, so the third and later items also pass
        // the threshold and must be stopped here. If the user has removed the lesson in the
        // meantime, the next such item adds it again.
        if (known) continue;
        std::string because = "You moved items like ";
        because.append(kOpen).append(name).append(kClose).append(" out of where ");
        because.append(kOpen).append(*op.rule).append(kClose).append(" put them");
        lessons.emplace_back(Lesson::Kind::keepOut, profile.id, *op.rule, pattern, std::move(because));
    }

    // The set is ordered, so the largest ids are at its end.
    std::vector<std::int64_t> ids(settled.begin(), settled.end());
    if (ids.size() > kMaxSeenOps)
        ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kMaxSeenOps));
    // Ids go first: a stop between these writes loses a count rather than counting the same
    // operation again on the next pass.
    write(kSeenOpsKey, Json(ids));
    write(kCountsKey, Json(counts));
    write(kLessonsKey, toJson(lessons));
}

} // namespace sorv
