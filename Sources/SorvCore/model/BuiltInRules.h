#pragma once
// Every rule the system ships with: one built-in rule per kind, the reconciliation that
// brings a stored rule list up to date with them, the ready-made user rules the folder-setup
// screen offers, and the recommended setup for a folder the user adds.
//
// Built-in rules and the autopilot and desktop-archive rules have fixed ids, the same in
// every run and version: saved setups refer to them and the interface looks them up.
// Their conditions and actions get new ids on every call. Nothing here fails or throws;
// every function may be called from any thread.

#include "model/FileKind.h"
#include "model/Profile.h"
#include "model/Rule.h"
#include "values/Uuid.h"

#include <array>
#include <string_view>
#include <vector>

namespace sorv::BuiltInRules {

/// The kinds in the order their built-in rules stand in a new rule list (not the order of
/// allFileKinds, which fixes the ids).
inline constexpr std::array order{
    FileKind::screenshot,  FileKind::image,        FileKind::design,    FileKind::movie,
    FileKind::audio,       FileKind::pdf,          FileKind::markdown,  FileKind::ebook,
    FileKind::spreadsheet, FileKind::presentation, FileKind::document,  FileKind::sourceCode,
    FileKind::text,        FileKind::archive,      FileKind::diskImage, FileKind::installer,
    FileKind::application, FileKind::font,         FileKind::model3D,   FileKind::email,
    FileKind::contact,     FileKind::webLocation,  FileKind::clipping,  FileKind::alias,
    FileKind::folder,      FileKind::other,
};

/// Kinds whose built-in rule starts switched off.
inline constexpr std::array offByDefault{FileKind::folder, FileKind::alias};
bool isOffByDefault(FileKind kind);

/// "3C5E92A7-0000-4000-8000-" + the kind's position plus one in 12 hex digits.
Uuid id(FileKind kind);
/// Fixed ids of the ready-made rules that the interface adds only once per setup.
Uuid autopilotId(int number); // 1...3
Uuid desktopArchiveId();

/// The built-in rule of one kind: move items of the kind into its folder.
Rule rule(FileKind kind);
/// The 26 built-in rules in `order`.
std::vector<Rule> all();

/// A stored rule list brought up to date: user rules unchanged in place; the first rule of
/// each built-in kind rebuilt fresh keeping only its on/off state; later duplicates dropped;
/// kinds the list lacked appended at the end, switched off, in `order`.
std::vector<Rule> reconcile(const std::vector<Rule>& rules);

/// Five example user rules; built once per process (the same ids for the process's life).
const std::vector<Rule>& examples();
/// Three rules for a Downloads folder: old installers and already-unzipped archives to the
/// Trash, long-unopened items to "Old Items".
std::vector<Rule> downloadsAutopilot();
/// Moves Desktop items untouched for a week into a dated archive folder in Documents.
Rule desktopArchive();

/// The setup offered for a newly added folder: the built-in rules by kind and year, leaving
/// the last day's items alone. The user's Downloads folder gets the autopilot rules first;
/// the Desktop gets the archive rule first with every built-in rule off and nothing left
/// alone. Which folders those are comes from the session's user directories under `home`.
Profile recommendedProfile(std::string_view url, std::string_view home);
/// As above, for the current user's home folder.
Profile recommendedProfile(std::string_view url);

} // namespace sorv::BuiltInRules
