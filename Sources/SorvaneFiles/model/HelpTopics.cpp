/*
 * Holds the help texts and serves them both to C++ callers and to QML. The table is built once and
 * shared: the free functions look topics up in it, and the list model keeps no rows of its own but
 * reads the same table on each call. Because the table never changes after that, the model has no
 * row changes to announce, and row numbers stay the same for the whole run.
 */
#include "model/HelpTopics.h"

namespace sorv::app {

namespace {

// The three arguments have the same type, so the order title, symbol, text is all that tells them
// apart. Decoding as UTF-8 keeps the curly quotes and the “›” signs used in the topics below.
HelpTopic make(const char* title, const char* symbol, const char* text) {
    return {QString::fromUtf8(title), QString::fromUtf8(symbol), QString::fromUtf8(text)};
}

// Row numbers follow from the order here: "Getting started" is row 0 and "Folder permissions", the
// last, is row 9. Adjacent literals are joined without a separator, so a space between words has
// to stand inside one of the pieces. The permissions topic takes its title from kPermissionsTitle,
// so a lookup by that constant still finds it when the wording changes.
std::vector<HelpTopic> table() {
    return {
        make("Getting started", "sparkles",
             "1. Add a folder. Downloads and Desktop are good first choices. You can also drop a folder "
             "on the window; its preview opens at once.\n"
             "2. The preview shows every item and where it will go, and everything left alone with the "
             "reason. Items added in the last day stay where they are, so fresh downloads are where you "
             "expect them.\n"
             "3. Untick anything that should stay, then press Tidy.\n"
             "4. Changed your mind? Press Undo Tidy straight away, or later from History & Undo.\n"
             "\n"
             "Nothing is ever deleted. Rules can move items to the Trash, and the Trash keeps them until "
             "you empty it."),
        make("Rules", "list.bullet.rectangle",
             "Each folder starts with built-in rules that sort by kind into a few clear folders (Images, "
             "Screenshots, PDFs, Documents, Installers, Archives and so on), by year unless you choose "
             "otherwise in Options. Screenshots are recognised in any language. You can switch rules on "
             "or off and move them up or down.\n"
             "\n"
             "Downloads also gets an autopilot set: installers older than a month and archives you have "
             "already unzipped go to the Trash, and anything you haven’t used for six months moves to Old "
             "Items, by year and kind. Desktop gets one rule instead, which moves anything untouched for "
             "a week to Documents › Desktop Archive. Both are offered for any folder under Add Rule › "
             "Ready-made sets.\n"
             "\n"
             "Your own rules combine conditions (name, extension, kind, size, dates, tags, where a "
             "download came from) with actions (move, copy, rename, add a tag, compress to ZIP, move to "
             "the Trash).\n"
             "\n"
             "Rules are tried from the top. The first rule that matches an item decides what happens to "
             "it; items no rule matches stay where they are.\n"
             "\n"
             "Destinations can use the tokens {kind} {year} {month} {monthName} {day} {date} {time} "
             "{name} {ext} {source} {counter}, for example “Invoices/{year}” or "
             "“Screenshots/{year}-{month}”. A destination starting with ~/ goes to a folder in your home "
             "folder, such as ~/Documents/Receipts."),
        make("Automatic tidying", "bolt.fill",
             "Turn on “Tidy new items a few seconds after they arrive” to keep a folder tidy all the "
             "time, or pick a schedule: every hour, day or week, or at log-in.\n"
             "\n"
             "Automatic tidying waits for downloads to finish, never uses rules that move to the Trash "
             "unless you allow it, and stops to ask you first when a run would touch more items than the "
             "setup’s limit or the folder is in a cloud drive.\n"
             "\n"
             "It keeps running from the tray when the window is closed; use the tray icon to pause it."),
        make("Undo and History", "clock.arrow.circlepath",
             "Before anything moves, Sorvane File writes down every change it is about to make. That "
             "record stays (90 days by default), so any tidy can be undone, even after quitting or a "
             "crash.\n"
             "\n"
             "Undo moves items back and removes folders the tidy created if they are empty. If something "
             "new now has the name an item had before, Undo says so and can put the item back with a new "
             "name instead.\n"
             "\n"
             "Search History by name to find where a file went, even if a later tidy moved it again."),
        make("Duplicates", "square.on.square",
             "Find Duplicates compares file contents (not names). For each set you choose the copy to "
             "keep; it suggests the one without “copy” or “(1)” in its name, or the oldest. The others go "
             "to the Trash, and History can put them back."),
        make("What’s never touched", "lock.shield",
             "Whatever a rule says, Sorvane File only changes things inside your home folder or the "
             "folders you added. It never touches system folders, the folders where apps keep their "
             "settings, keyrings and data (such as ~/.config and ~/.local), hidden folders such as .ssh, "
             "anything inside an app or other package, or the Photos, Music and TV libraries. This is "
             "checked when the preview is made and again right before each change. Your whole home "
             "folder can’t be tidied, only folders inside it.\n"
             "\n"
             "Hidden files, files still downloading, and files that are only in the cloud (not "
             "downloaded) are skipped. Anything else can be added to the ignore list in Settings.\n"
             "\n"
             "Cloud folders (Dropbox, Nextcloud, OneDrive, Google Drive) can be tidied, but moves sync to "
             "your other devices, so they are always previewed first."),
        make("Learning from what you do", "brain",
             "Sorvane File learns from you, on this computer only. When you put an item back with Undo, "
             "or move something out of the folder it was filed in (twice for the same sort of item), "
             "that rule stops filing items like it. When you keep filing the same sort of item into a "
             "folder by hand, it suggests a rule; nothing is added until you choose Add Rule. “Always "
             "Leave This Alone” in the preview is remembered too.\n"
             "\n"
             "Settings › Learned lists everything learned. You can remove any of it, reset it all, or "
             "switch learning off. Nothing is sent anywhere."),
        make("Updates", "arrow.down.circle",
             "Once a month Sorvane File checks whether a newer version is out (only its version number "
             "is sent). If there is one, you get one notification and a download link in Settings › "
             "General. Nothing is downloaded or installed by itself. Switch the check off in Settings › "
             "General."),
        make("File manager, links and terminal", "command",
             "In your file manager, right-click a folder and choose Tidy with Sorvane File to preview "
             "it.\n"
             "\n"
             "For links, the link sorvanefiles://preview?profile=Downloads opens a folder setup’s "
             "preview, ready to tidy with one click. Links never change files by themselves.\n"
             "\n"
             "In a terminal, the sorvane-files command can list setups, preview, tidy, undo and search "
             "history; “sorvane-files help” shows how."),
        make(HelpContent::kPermissionsTitle, "questionmark.folder",
             "Sorvane File can only tidy a folder that you may read and change yourself. When a preview "
             "or an automatic tidy says it can’t open a folder, check the folder’s permissions.\n"
             "\n"
             "In your file manager, open the folder’s Properties and look at Permissions: you need to be "
             "able to view and change its contents. In a terminal, “ls -ld” followed by the folder’s "
             "path shows its owner and permissions; “chmod u+rwx” followed by the path gives them back "
             "to you when the folder is yours.\n"
             "\n"
             "A folder that belongs to another user, or lies on a disk or network share mounted "
             "read-only, can’t be tidied until whoever set it up gives you write access."),
    };
}

} // namespace

namespace HelpContent {

const std::vector<HelpTopic>& topics() {
    // Built on the first call and kept until the program ends; C++ lets one thread run this
    // initialisation while others wait for it. References into the table stay valid meanwhile, as
    // nothing changes it afterwards.
    static const std::vector<HelpTopic> all = table();
    return all;
}

// Walks the table in order and hands out a copy of the first topic whose title matches exactly,
// case included: "Duplicates" finds the fifth topic, "duplicates" finds nothing.
std::optional<HelpTopic> topic(const QString& title) {
    for (const HelpTopic& t : topics())
        if (t.title == title) return t;
    return std::nullopt;
}

} // namespace HelpContent

HelpTopicList::HelpTopicList(QObject* parent) : QAbstractListModel(parent) {}

int HelpTopicList::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invalid root index. Answering 0 for a valid parent keeps
    // views from treating each topic as a branch with the same topics below it.
    return parent.isValid() ? 0 : int(HelpContent::topics().size());
}

QVariant HelpTopicList::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, belong to another model, have a parent or lie beyond the
    // last row, so the lookup below needs no bounds check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const HelpTopic& t = HelpContent::topics()[std::size_t(index.row())];
    switch (role) {
    case titleRole:
    // Views that know nothing of the custom roles ask for DisplayRole and get the title.
    case Qt::DisplayRole:
        return t.title;
    case symbolRole:
        return t.symbol;
    case textRole:
        return t.text;
    // Views may also ask for roles such as decoration or font; an invalid QVariant leaves them to
    // their default.
    default:
        return {};
    }
}

// These names replace the base class's set, so QML delegates see just these three. They are the
// same words as the keys of the map that topic returns, so both ways of reading a topic use the
// same field names; rename them together.
QHash<int, QByteArray> HelpTopicList::roleNames() const {
    return {{titleRole, "title"}, {symbolRole, "symbol"}, {textRole, "text"}};
}

// For titles in the table this is the inverse of titleAt: "Rules" gives 1, and titleAt(1) gives
// "Rules" again. The -1 for an unknown title can be passed on to titleAt, which answers it with an
// empty string.
int HelpTopicList::indexOf(const QString& title) const {
    const auto& all = HelpContent::topics();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].title == title) return int(i);
    return -1;
}

QString HelpTopicList::titleAt(int row) const {
    const auto& all = HelpContent::topics();
    // The sign is tested before the cast, since a negative row would become a huge unsigned
    // number. With ten topics, rows 0 to 9 give a title and row 10 gives an empty string.
    return row >= 0 && std::size_t(row) < all.size() ? all[std::size_t(row)].title : QString();
}

QVariantMap HelpTopicList::topic(const QString& title) const {
    // The qualified name is needed: inside the class, plain topic would mean this member, which
    // would then call itself.
    const auto t = HelpContent::topic(title);
    // An empty map reaches QML as an object without these keys, so each field reads as undefined
    // there.
    if (!t) return {};
    return {{"title", t->title}, {"symbol", t->symbol}, {"text", t->text}};
}

} // namespace sorv::app
