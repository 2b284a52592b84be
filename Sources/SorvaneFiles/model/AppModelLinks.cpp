// What reaches the app from outside its window: links of its scheme, files and folders
// opened with it, the file manager's "tidy this folder", and the demo folder. None of it
// changes a file the user owns: it selects, previews, or (for a rule file, after asking)
// adds rules to a folder setup. Anything that acts shows the main window first, since
// the preview sheet and the alert live there.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/TaskRunner.h"

#include "automation/AppLinks.h"
#include "model/BuiltInRules.h"
#include "model/RuleFile.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace sorv::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The same link handed over twice this close together (by the window and by the
// launch code) is one request.
constexpr double kRepeatWindow = 2.0;

// Rule files are small; anything larger is not one.
constexpr qint64 kMaxRuleFileBytes = 1 << 20;

const char* const kDemoFiles[] = {
    "Holiday photo.jpg",
    "Screenshot 2026-12-01 at 10.15.png",
    "Screenshot 2026-12-03 at 18.40.png",
    "Invoice 1042.pdf",
    "Tax return 2025.pdf",
    "Meeting notes.md",
    "Budget 2027.xlsx",
    "Pitch deck.key",
    "Song demo.mp3",
    "Birthday video.mov",
    "Report draft.docx",
    "readme.txt",
    "Photos backup.zip",
    "Installer.dmg",
    "script.py",
    "Font Sample.otf",
    "Contact card.vcf",
};

// A rule file that could not be opened at all.
struct RuleFileUnreadable {};

// The bytes of a rule file, never waiting on it: only a regular file is read (a FIFO or a
// device could block until another program writes to it), and at most the size limit;
// anything larger is no rule file.
std::string readRuleFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw RuleFileUnreadable{};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRuleFileBytes) {
        ::close(fd);
        throw RuleFile::ImportError::notARuleFile();
    }
    std::string bytes;
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(chunk, size_t(got));
        if (bytes.size() > size_t(kMaxRuleFileBytes)) {
            ::close(fd);
            throw RuleFile::ImportError::notARuleFile();
        }
    }
    ::close(fd);
    return bytes;
}

QString rulesWord(std::size_t n) {
    return n == 1 ? QStringLiteral("rule") : QStringLiteral("rules");
}

// A folder path from a link: only "~", "~/…" or an absolute path, lexically cleaned.
// Anything else (a relative path, "~other") would depend on where the app happens to
// run or on other users, so it is ignored like a link that does not parse, and so is a
// path longer than the system takes.
std::optional<std::string> linkFolder(const std::string& text) {
    if (text.size() >= PATH_MAX) return std::nullopt;
    std::string path;
    if (text == "~" || text.starts_with("~/"))
        path = path::homeDirectory() + text.substr(1);
    else if (text.starts_with("/"))
        path = text;
    else
        return std::nullopt;
    path = path::standardize(path);
    if (path.empty()) path = "/";
    return path;
}

// Whether a link's folder, as written, lies in a system place. Asked before anything
// resolves it: "/proc/self/cwd" resolves to wherever the app runs.
bool inSystemPlace(const std::string& path) {
    if (Safety::isInDemoFolder(path)) return false;
    for (const std::string& prefix : Safety::systemPrefixes()) {
        if (!Safety::isUnder(path, prefix)) continue;
        bool allowed = false;
        for (const std::string& place : Safety::allowedUnderPrivate())
            allowed = allowed || Safety::isUnder(path, place);
        if (!allowed) return true;
    }
    return false;
}

// "“A”", "“A” and “B”", "“A”, “B” and “C”".
QString quotedList(const QStringList& names) {
    QString out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        out += QStringLiteral("“") + names[i] + QStringLiteral("”");
    }
    return out;
}

// Opens the private folder that holds the demo: a real folder of this user that nobody
// else may enter, made when missing. -1 when there is no such place.
int openPrivateParent(const std::string& parent, bool create) {
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(path::deletingLastComponent(parent), ec);
        ::mkdir(parent.c_str(), 0700);
    }
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString AppModel::demoFolderPath() {
    return q(Safety::demoFolder());
}

void AppModel::openFolderForPreview(const QUrl& folder, bool fromOutside) {
    bringForward();
    const std::string path = folder.toLocalFile().toStdString();
    const FolderCheck check = Safety::check(path);
    if (check.isProtected()) {
        setAlert(q(check.text));
        return;
    }
    if (const auto setup = setupForFolder(path)) {
        selectProfile(setup->id);
        if (m_engine) startPreview(*setup, RunTrigger::manual, false, fromOutside);
        return;
    }
    Profile temporary;
    temporary.name = path::lastComponent(path);
    temporary.sourcePath = path;
    temporary.rules = BuiltInRules::all();
    if (m_engine) startPreview(temporary, RunTrigger::service, true, fromOutside);
}

void AppModel::handle(const QUrl& url) {
    const DateTime now = m_services.clock().now();
    const auto seen = m_recentLinks.constFind(url);
    if (seen != m_recentLinks.cend() && now.since(*seen) < kRepeatWindow) return;
    // Links older than the window are forgotten whenever the list has doubled, so a flood
    // of distinct links costs a bounded amount of work per link.
    if (m_recentLinks.size() >= m_recentLinksPruneAt) {
        m_recentLinks.removeIf([&](const auto& entry) { return now.since(entry.value()) >= kRepeatWindow; });
        m_recentLinksPruneAt = std::max<qsizetype>(256, 2 * m_recentLinks.size());
    }
    m_recentLinks.insert(url, now);
    if (url.isLocalFile()) {
        openFile(url);
        return;
    }
    const auto request = LinkRequest::parse(url.toEncoded().toStdString());
    if (!request) return;
    bringForward();
    if (request->action == LinkRequest::Action::open) return;
    if (request->profile) {
        const std::string wanted = TextKey::lower(*request->profile);
        for (const Profile& p : profiles()) {
            if (TextKey::lower(p.name) != wanted) continue;
            selectProfile(p.id);
            if (m_engine) startPreview(p, RunTrigger::manual, false, true);
            return;
        }
        setAlert(QStringLiteral("No folder setup called “") + q(*request->profile) + QStringLiteral("”."));
        return;
    }
    if (request->path)
        if (const auto folder = linkFolder(*request->path)) {
            if (inSystemPlace(*folder)) {
                setAlert(
                    QStringLiteral("This is a system folder. Tidying it could stop your computer or its apps "
                                   "from working."));
                return;
            }
            openFolderForPreview(QUrl::fromLocalFile(q(*folder)), true);
        }
}

void AppModel::openFile(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !FileOps::existsFollowing(path.toStdString())) return;
    if (QFileInfo(path).isDir()) {
        openFolderForPreview(url, false);
        return;
    }
    if (TextKey::lower(path::pathExtension(path.toStdString())) != RuleFile::kFileExtension) return;
    bringForward();
    importRuleFile(path);
}

void AppModel::importRuleFile(const QString& path) {
    // Read off the main thread: even a regular file may sit on a slow disk.
    m_services.tasks().run(TaskPriority::userInitiated, [this, life = m_life, path] {
        QString error;
        std::optional<RuleFile> file;
        try {
            file = RuleFile::decode(readRuleFileBytes(path.toStdString()));
        } catch (const RuleFileUnreadable&) {
            error = QStringLiteral("The file “") + QFileInfo(path).fileName() +
                    QStringLiteral("” couldn’t be opened.");
        } catch (const std::exception& e) {
            error = q(e.what());
        }
        post(life, [this, path, file, error] {
            if (!error.isEmpty()) {
                setAlert(error);
                return;
            }
            askRuleImport(QFileInfo(path).fileName(), *file);
        });
    });
}

void AppModel::askRuleImport(const QString& fileName, const RuleFile& file) {
    const std::vector<Rule> rules = RuleFile::importableRules(file);
    const std::size_t n = rules.size();
    if (n == 0) {
        setAlert(QStringLiteral("“") + fileName + QStringLiteral("” has no custom rules to add."));
        return;
    }
    if (profiles().empty()) {
        setAlert(QStringLiteral("Add a folder first, then open the rule file again to add its rules to it."));
        return;
    }

    // The list may change while the question is open (an automatic run reloads it): the
    // answer is taken by setup id, not by position.
    std::vector<Uuid> ids;
    RuleImportQuestion question;
    QStringList automatic;
    for (const Profile& p : profiles()) {
        ids.push_back(p.id);
        question.choices.append(q(p.name));
        if (p.automation.isOn()) automatic.append(q(p.name));
        if (isSelected(p.id)) question.preselected = int(ids.size() - 1);
    }
    QStringList trashing;
    for (const Rule& r : rules)
        if (r.trashes()) trashing.append(q(r.name));
    question.message = QStringLiteral("Add ") + QString::number(n) + QLatin1Char(' ') + rulesWord(n) +
                       QStringLiteral(" from “") + fileName + QStringLiteral("”?");
    // A setup that tidies by itself would use new rules at its next automatic run, with no
    // preview: there they go in switched off, and the question says so.
    question.informative =
        QStringLiteral("They go at the top of the folder setup you choose, switched on or off as "
                       "in the file.");
    if (!automatic.isEmpty()) {
        const bool one = automatic.size() == 1;
        question.informative += QStringLiteral(" In ") + quotedList(automatic) +
                                (one ? QStringLiteral(", which tidies by itself,")
                                     : QStringLiteral(", which tidy by themselves,")) +
                                QStringLiteral(" they go in switched off: switch on the ones you want "
                                               "once a preview shows what they do.");
    }
    question.informative += QStringLiteral(" Nothing is tidied until you preview and click Tidy.");
    if (!trashing.isEmpty())
        question.informative += QLatin1Char(' ') + quotedList(trashing) +
                                (trashing.size() == 1 ? QStringLiteral(" moves items to the Trash.")
                                                      : QStringLiteral(" move items to the Trash."));
    question.accept = QStringLiteral("Add Rules");
    question.cancel = QStringLiteral("Cancel");
    const std::optional<int> answer = m_services.dialogs().askRuleImport(question);
    if (!answer || *answer < 0 || size_t(*answer) >= ids.size()) return;
    std::optional<Profile> setup = profile(ids[size_t(*answer)]);
    if (!setup) {
        setAlert(QStringLiteral("The folder setup “") + question.choices[*answer] +
                 QStringLiteral("” was removed meanwhile, so no rules were added."));
        return;
    }
    const std::size_t added = RuleFile::importRules(file, *setup);
    if (setup->automation.isOn())
        for (std::size_t i = 0; i < added && i < setup->rules.size(); ++i)
            setup->rules[i].enabled = false;
    save(*setup);
    selectProfile(setup->id);
    setAlert(QStringLiteral("Added ") + QString::number(n) + QLatin1Char(' ') + rulesWord(n) +
             QStringLiteral(" to “") + q(setup->name) +
             QStringLiteral("”. Check their order before you tidy."));
}

void AppModel::makeDemo() {
    const std::string folder = Safety::demoFolder();
    const std::string parent = path::deletingLastComponent(folder);
    const std::string name = path::lastComponent(folder);
    const char* demoName = name.c_str();
    // The runtime folder is the session's; the cache folder's "Sorvane Files" is ours to make.
    const bool ours = !qEnvironmentVariable("XDG_RUNTIME_DIR").startsWith(QLatin1Char('/'));
    const int parentFd = openPrivateParent(parent, ours);
    if (parentFd < 0) return;
    // Whatever is at the demo's place goes; a link there is removed itself, never followed.
    struct stat st {};
    if (::fstatat(parentFd, demoName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        std::error_code ec;
        if (S_ISDIR(st.st_mode))
            std::filesystem::remove_all(folder, ec);
        else
            ::unlinkat(parentFd, demoName, 0);
    }
    ::mkdirat(parentFd, demoName, 0700);
    const int demoFd = ::openat(parentFd, demoName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parentFd);
    if (demoFd < 0) return;
    for (const char* name : kDemoFiles) {
        const int fd = ::openat(demoFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        const std::string text = std::string("Sample file: ") + name + "\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
        ::close(fd);
    }
    ::close(demoFd);

    auto setup = addFolder(QUrl::fromLocalFile(q(folder)), true, false);
    if (!setup) return;
    setup->name = "Demo folder";
    setup->options.leaveRecentDays = 0;
    save(*setup);
    selectProfile(setup->id);
    if (m_engine) startPreview(*setup, RunTrigger::manual, false, false);
}

} // namespace sorv::app
