// What reaches the app from outside its window: links of its scheme, files and folders
// opened with it, the file manager's "tidy this folder", and the demo folder. None of it
// changes a file the user owns: it selects, previews, or (for a rule file, after asking)
// adds rules to a folder setup. Anything that acts shows the main window first, since
// the preview sheet and the alert live there.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"

#include "automation/AppLinks.h"
#include "model/BuiltInRules.h"
#include "model/RuleFile.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString rulesWord(std::size_t n) {
    return n == 1 ? QStringLiteral("rule") : QStringLiteral("rules");
}

// A folder path from a link: only "~", "~/…" or an absolute path, lexically cleaned.
// Anything else (a relative path, "~other") would depend on where the app happens to
// run or on other users, so it is ignored like a link that does not parse.
std::optional<std::string> linkFolder(const std::string& text) {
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
    if (m_lastLink && m_lastLink->first == url && now.since(m_lastLink->second) < kRepeatWindow) return;
    m_lastLink = {url, now};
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
        if (const auto folder = linkFolder(*request->path))
            openFolderForPreview(QUrl::fromLocalFile(q(*folder)), true);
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
    const QString fileName = QFileInfo(path).fileName();
    RuleFile file;
    try {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            setAlert(QStringLiteral("The file “") + fileName + QStringLiteral("” couldn’t be opened."));
            return;
        }
        if (in.size() > kMaxRuleFileBytes) throw RuleFile::ImportError::notARuleFile();
        const QByteArray bytes = in.read(kMaxRuleFileBytes + 1);
        if (bytes.size() > kMaxRuleFileBytes) throw RuleFile::ImportError::notARuleFile();
        file = RuleFile::decode(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        setAlert(q(e.what()));
        return;
    }
    const std::size_t n = RuleFile::importableRules(file).size();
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
    question.message = QStringLiteral("Add ") + QString::number(n) + QLatin1Char(' ') + rulesWord(n) +
                       QStringLiteral(" from “") + fileName + QStringLiteral("”?");
    // The rules keep the switches the file gives them, and a setup that tidies by itself
    // uses them without a preview: the question says both.
    question.informative =
        QStringLiteral("They go at the top of the folder setup you choose, switched on or off as "
                       "in the file.");
    if (automatic.isEmpty()) {
        question.informative += QStringLiteral(" Nothing is tidied until you preview and click Tidy.");
    } else {
        const bool one = automatic.size() == 1;
        question.informative += QLatin1Char(' ') + quotedList(automatic) +
                                (one ? QStringLiteral(" tidies by itself: it uses")
                                     : QStringLiteral(" tidy by themselves: they use")) +
                                QStringLiteral(" new rules at the next automatic run, without a preview.");
        if (automatic.size() < question.choices.size())
            question.informative +=
                QStringLiteral(" Other setups tidy nothing until you preview and click Tidy.");
    }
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
    RuleFile::importRules(file, *setup);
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
