#pragma once
// Opening the engine when the app starts, and what the window says when that fails.
//
// The journal is checked whole before the app trusts it: a damaged page read later would
// pass for "no setups" or "no history", so damage found now keeps the engine from starting.
// The start-up error names the file or folder at fault, says in words what is wrong with it
// (a file where the data folder should be, a folder where the journal should be, a full or
// read-only disk, missing permission, a damaged or foreign file) and what to do about it.
// Nothing is moved, repaired or deleted here: the journal holds every undo record.
//
// Any thread. `openEngine` reads the whole journal once: at start-up only.

#include <QString>

#include <memory>
#include <string>

namespace sorv {
class Sorvane;
}

namespace sorv::app::startup {

struct Opened {
    std::shared_ptr<Sorvane> engine; // absent when it could not start
    QString error;                   // why, and what to do; empty with an engine
};

enum class Disk { fine, full, readOnly };
/// Whether the disk holding `folder` (or its nearest parent that is there) takes writes.
Disk diskState(const std::string& folder);
/// "The disk holding “…” is full." or "… is read-only.", for a journal write that failed;
/// empty when the disk looks fine.
QString journalTrouble(const std::string& folder);

/// Builds the engine on the data folder and checks that its journal reads whole.
Opened openEngine(const std::string& folder);

/// Whether the journal is damaged, and how (SQLite's words); empty when it reads whole.
std::string journalDamage(const std::string& journalPath);

/// The start-up error for the data folder `folder`, whose engine failed with `detail`.
/// `damaged`: the journal opened but does not read whole.
QString explain(const std::string& folder, const std::string& detail, bool damaged = false);

} // namespace sorv::app::startup
