// The main window as the program loads it (through Scenes, on the shared model), on fakes
// of the desktop: every command reached by its menu entry and by its key, the menus as
// wide as their entries, Undo following the latest tidy, what a screen reader finds and
// can press, the keyboard focus never on a hidden or covered control, outside text shown
// as plain text, and the welcome sheet readable in the dark.

#include "AppTestSupport.h"
#include "TempModel.h"

#include "app/Scenes.h"
#include "model/AppModel.h"
#include "model/Formatting.h"
#include "ports/linux/QtDialogs.h"
#include "theme/Appearance.h"
#include "theme/BrandImages.h"
#include "theme/Symbols.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <functional>
#include <memory>

// The QML module is linked in as a static plugin. Without this line nothing refers to the plugin,
// and the engine could not find the module's types.
Q_IMPORT_QML_PLUGIN(SorvanePlugin)

using namespace sorv;
using namespace sorv::app;

namespace {

// Every object under `root`: QObject children and visual children alike.
void collect(QObject* root, QList<QObject*>& out) {
    // An object can be both a QObject child and a visual child, so it may be met twice. The check
    // keeps it in the list once and also ends the recursion if the two trees lead back to each
    // other.
    if (!root || out.contains(root)) return;
    out.append(root);
    for (QObject* child : root->children())
        collect(child, out);
    // The visual parent of an item need not be its QObject parent, so following children() alone
    // would miss items.
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            collect(child, out);
}

// Starts from the window and again from its content item. If the first walk already reached the
// content item, the second returns at once.
QList<QObject*> everything(QQuickWindow* window) {
    QList<QObject*> out;
    collect(window, out);
    collect(window->contentItem(), out);
    return out;
}

// Takes the C++ class name, which works for Qt's private classes without their headers. The first
// match wins even if it is hidden, so callers that care ask shown() as well.
QObject* findByText(QQuickWindow* window, const char* type, const QString& text) {
    for (QObject* o : everything(window))
        if (o->inherits(type) && o->property("text").toString() == text) return o;
    return nullptr;
}

// Hidden objects are found too; null means that no object has the name yet.
QObject* findNamed(QQuickWindow* window, const QString& name) {
    for (QObject* o : everything(window))
        if (o->objectName() == name) return o;
    return nullptr;
}

// Whether an item is on screen: shown itself and every parent shown.
bool shown(const QQuickItem* item) {
    // A parent that is hidden hides the item. A null item would come out as shown, so callers
    // check for null first.
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

// Looked up anew on each call, because the window does not exist until the settings are first
// shown.
QQuickWindow* settingsWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->objectName() == QLatin1String("settings")) return qobject_cast<QQuickWindow*>(w);
    return nullptr;
}

// Relative luminance as the web accessibility guidelines define it: each channel is made linear,
// then weighted. The weights add up to 1, so white gives 1 and black 0.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Black on white
// gives 1.05 / 0.05 = 21, and two equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// One window, one model and one set of fakes serve all tests, and the setups and folders of
// earlier tests stay, so each test picks its own folder name. The order of the tests matters
// twice: the settings window must first be made by the dark test, and the undo test needs a
// program in which nothing has been tidied yet.
class MainWindowTest : public QObject {
    Q_OBJECT

    // The fakes the shared model runs on; it lives as long as the program.
    test::TempModel* world = nullptr;
    QQmlEngine* engine = nullptr;
    QQuickWindow* main = nullptr;

    // Valid only after initTestCase() has installed the shared model on the fakes.
    AppModel& model() { return AppModel::shared(); }

    QObject* menuBar() { return main->property("menuBar").value<QObject*>(); }

    // Titles are compared with their "&" mark, as in "&File".
    QObject* menuTitled(const QString& title) {
        QQmlListReference menus(menuBar(), "menus");
        for (qsizetype i = 0; i < menus.count(); ++i)
            if (menus.at(i)->property("title").toString() == title) return menus.at(i);
        return nullptr;
    }

    // The menu is reached through its properties and invokable methods. Separators are among the
    // results, so callers that want real entries have to filter by class.
    QList<QQuickItem*> entriesOf(QObject* menu) {
        QList<QQuickItem*> out;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item) out.append(item);
        }
        return out;
    }

    // The menu must exist, since entriesOf() reads it without a check. Null means only that no
    // entry has this text at the moment; the Undo entry, for one, changes its text.
    QQuickItem* entry(const QString& menu, const QString& text) {
        for (QQuickItem* item : entriesOf(menuTitled(menu)))
            if (item->property("text").toString() == text) return item;
        return nullptr;
    }

    // Clicks the middle of the item in window coordinates. The item must belong to the main window
    // and be laid out already, or the click lands elsewhere.
    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(main, Qt::LeftButton, {}, centre.toPoint());
    }

    // Opens a menu with a click on its title in the bar, as a user does.
    bool openMenu(const QString& title) {
        QObject* menu = menuTitled(title);
        // The bar's own item is recognised by the menu it refers to. The wait is for "opened",
        // which is later than merely visible: a click during the opening could miss its entry.
        for (QObject* o : everything(main))
            if (o->inherits("QQuickMenuBarItem") && o->property("menu").value<QObject*>() == menu) {
                click(qobject_cast<QQuickItem*>(o));
                return QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000);
            }
        return false;
    }

    // Puts menus, sheets and the alert away and gives the main window the focus back. It leaves
    // the selection and the paused state alone, so a test that changes those has to restore them.
    void closeEverything() {
        for (const QString title : {"&File", "&Edit", "&Tidy", "&Help"})
            if (QObject* menu = menuTitled(title)) QMetaObject::invokeMethod(menu, "close");
        model().setPreview(nullptr);
        model().setRun(nullptr);
        model().setAlert({});
        model().setShowOnboarding(false);
        if (QQuickWindow* s = settingsWindow()) s->hide();
        main->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Turns the event loop for a moment, so that closing popups are gone before the next click
        // or key.
        QTest::qWait(50);
    }

    // A folder of the test's home with a few files, and its setup, selected.
    Profile setupWithFiles(const QString& name) {
        // An existing folder is fine here, and the files are simply written again.
        const QString folder = QDir::home().filePath(name);
        QDir().mkpath(folder);
        for (const char* file : {"Invoice.pdf", "Photo.jpg", "notes.txt"}) {
            QFile f(folder + "/" + file);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        auto setup = model().addFolder(QUrl::fromLocalFile(folder), true, false);
        setup->options.leaveRecentDays = 0; // the files are brand new
        // The option was changed on a copy, so the setup has to be saved before a preview can take
        // it into account.
        model().save(*setup);
        // The commands that act on the selected folder, such as Ctrl+R, need this selection.
        model().select(AppModel::ProfileSelection, QString::fromStdString(setup->id.text()));
        return *setup;
    }

    // Every shown text on the panel reads at 4.5:1 at least against the panel as drawn.
    void checkInks(QQuickItem* guide, const QString& pictureName) { checkInks(main, guide, pictureName); }
    // The background comes from the picture, because that is what was really drawn. The ink comes
    // from each text's property, because the edges of drawn letters blend into the background.
    void checkInks(QQuickWindow* window, QQuickItem* guide, const QString& pictureName) {
        const QImage picture = window->grabWindow();
        // Six pixels in from the corner, past the border and short of the content, so the pixel
        // shows the bare panel.
        const QPointF corner = guide->mapToScene(QPointF(6, 6));
        const QColor sheet = picture.pixelColor(corner.toPoint());
        QList<std::pair<QString, QColor>> inks;
        for (QObject* o : everything(window)) {
            auto* text = qobject_cast<QQuickItem*>(o);
            if (!text || !text->inherits("QQuickText") || !guide->isAncestorOf(text) || !shown(text))
                continue;
            inks.append({text->property("text").toString(), text->property("color").value<QColor>()});
        }
        // Without any text the loop below would pass having checked nothing.
        QVERIFY(!inks.isEmpty());
        // 4.5:1 is the guidelines' minimum for normal text. Grey #767676 on white, at about 4.54,
        // would just pass.
        for (const auto& [text, ink] : inks)
            QVERIFY2(contrast(sheet, ink) >= 4.5, qPrintable(QString("“%1” in %2 on %3: %4:1")
                                                                 .arg(text, ink.name(), sheet.name())
                                                                 .arg(contrast(sheet, ink), 0, 'f', 2)));
        picture.save(test::screenshotDir() + "/" + pictureName);
    }

  private slots:
    void initTestCase() {
        // The order matters: the shared model must be in place before the scenes load, because
        // their QML runs on it. The style, the import path and the image providers also have to be
        // set before the first QML is loaded.
        world = new test::TempModel;
        AppModel::makeShared(world->services);
        // A fixed style keeps class names, sizes and colours the same on every desktop. Qt Quick
        // Controls ignores a change of style once its types are loaded.
        QQuickStyle::setStyle("Fusion");
        engine = new QQmlEngine(this);
        engine->addImportPath("qrc:/");
        // The engine takes ownership of both providers.
        engine->addImageProvider("brand", new brand::ImageProvider);
        engine->addImageProvider("symbol", new symbols::ImageProvider);
        // Starts from a known light look, whatever the desktop is set to.
        Appearance::shared().applyOverride("light");
        QVERIFY(Scenes::shared().load(*engine));
        main = Scenes::shared().mainWindow();
        QVERIFY(main);
        main->show();
        main->requestActivate();
        // Keys and focus reach only an active window, so the rest would be pointless without this.
        QVERIFY(QTest::qWaitForWindowActive(main));
    }

    // Qt Test calls this before each test function and before each row of its data.
    void init() { closeEverything(); }

    // Runs before anything else opens Settings: its window is made while the app is dark.
    void aSettingsWindowMadeInTheDarkIsDark() {
        Appearance::shared().applyOverride("dark");
        QTRY_VERIFY(Appearance::shared().dark());
        // Guards the point of the test: a window made earlier, in the light, would prove nothing.
        QVERIFY(!settingsWindow());
        Scenes::shared().showSettings();
        QQuickWindow* settings = nullptr;
        // The assignment is inside the condition so that each retry looks again; the window may
        // not exist at the first look.
        QTRY_VERIFY((settings = settingsWindow()) && settings->isExposed());
        QTest::qWait(200);
        auto* palette = settings->property("palette").value<QObject*>();
        QVERIFY(palette);
        const QPalette dark = Appearance::palette(true);
        QCOMPARE(palette->property("window").value<QColor>(), dark.color(QPalette::Window));
        QCOMPARE(palette->property("windowText").value<QColor>(), dark.color(QPalette::WindowText));
        QCOMPARE(palette->property("base").value<QColor>(), dark.color(QPalette::Base));
        settings->grabWindow().save(test::screenshotDir() + "/settings-window-made-dark.png");
        settings->hide();
        // Later tests share this application and expect it light.
        Appearance::shared().applyOverride("light");
    }

    // The last column names the effect to look for, and happened() in the test turns it into a
    // condition.
    void everyCommandByItsKeyAndItsMenuEntry_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("keys"); // empty: the entry has none
        QTest::addColumn<QString>("command");
        QTest::newRow("Add Folder…") << "&File"
                                     << "Add Folder…"
                                     << "Ctrl+N"
                                     << "chooser";
        QTest::newRow("Settings…") << "&File"
                                   << "Settings…"
                                   << "Ctrl+,"
                                   << "settings";
        // Quitting shows as a signal that the spy counts, so the test program itself keeps
        // running.
        QTest::newRow("Quit") << "&File"
                              << "Quit"
                              << "Ctrl+Q"
                              << "quit";
        QTest::newRow("Preview Selected Folder") << "&Tidy"
                                                 << "Preview Selected Folder"
                                                 << "Ctrl+R"
                                                 << "preview";
        QTest::newRow("History") << "&Tidy"
                                 << "History"
                                 << "Ctrl+Y"
                                 << "history";
        QTest::newRow("Find Duplicates") << "&Tidy"
                                         << "Find Duplicates"
                                         << ""
                                         << "duplicates";
        QTest::newRow("Pause Automatic Tidying") << "&Tidy"
                                                 << "Pause Automatic Tidying"
                                                 << ""
                                                 << "pause";
        QTest::newRow("Help") << "&Help"
                              << "Sorvane File Help"
                              << "F1"
                              << "help";
    }
    void everyCommandByItsKeyAndItsMenuEntry() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, keys);
        QFETCH(QString, command);
        const Profile setup = setupWithFiles("Commands");
        QSignalSpy quits(&Scenes::shared(), &Scenes::quitRequested);

        // Each way in starts from the same state and must reach the command.
        std::function<void()> reset = [&] {
            // closeEverything() leaves these two alone, yet several commands change them: History,
            // Help and Find Duplicates move the selection, and the pause entry is a switch that a
            // second press would turn back.
            closeEverything();
            model().select(AppModel::ProfileSelection, QString::fromStdString(setup.id.text()));
            model().setAutomationPaused(false);
        };
        // Looks for the effect on the model, the windows or the fakes, not for the key or the
        // click. Quit must be asked for exactly once. An unknown command name gives false, so a
        // typing mistake in a row fails the test.
        const std::function<bool()> happened = [&]() -> bool {
            if (command == "chooser") return !world->dialogs.folderPrompts.empty();
            if (command == "settings") return settingsWindow() && settingsWindow()->isVisible();
            if (command == "quit") return quits.count() == 1;
            if (command == "preview") return model().preview() != nullptr;
            if (command == "history") return model().selectionKind() == AppModel::HistorySelection;
            if (command == "duplicates") return model().selectionKind() == AppModel::DuplicatesSelection;
            if (command == "pause") return model().automationPaused();
            if (command == "help") return model().selectionKind() == AppModel::HelpSelection;
            return false;
        };
        // Recorded prompts and signals pile up and are not undone by reset(), so they are cleared
        // separately.
        const auto forget = [&] {
            world->dialogs.folderPrompts.clear();
            quits.clear();
        };

        if (!keys.isEmpty()) {
            reset();
            forget();
            // Makes sure the effect is not left over from the step before, which would let a dead
            // key or entry pass.
            QVERIFY(!happened());
            QTest::keySequence(main, QKeySequence(keys));
            QVERIFY2(QTest::qWaitFor(happened, 3000), qPrintable(keys + " did nothing"));
        }

        reset();
        forget();
        QVERIFY(!happened());
        QVERIFY(openMenu(menu));
        QQuickItem* item = this->entry(menu, entry);
        QVERIFY(item);
        // An entry gets its width only when the open menu is laid out. Before that its centre is
        // not where it will be drawn.
        QVERIFY(QTest::qWaitFor([&] { return shown(item) && item->width() > 0; }, 3000));
        click(item);
        QVERIFY2(QTest::qWaitFor(happened, 3000), qPrintable(entry + " did nothing"));

        // And a screen reader's press does the same.
        reset();
        forget();
        QVERIFY(openMenu(menu));
        item = this->entry(menu, entry);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(item);
        // Without an action interface a screen reader could read the entry but not press it.
        QVERIFY(a11y && a11y->actionInterface());
        QVERIFY2(a11y->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
                 qPrintable(a11y->actionInterface()->actionNames().join(",")));
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY2(QTest::qWaitFor(happened, 3000), qPrintable(entry + "'s press action did nothing"));
        // Needed after the pause row above all, since init() does not switch automatic tidying on
        // again.
        reset();
    }

    void theKeysAreBoundOnceEach() {
        // Qt treats a key bound twice in one window as ambiguous and fires neither.
        QHash<QString, int> bound;
        for (QObject* o : everything(main)) {
            // A disabled shortcut does not compete for its key, so it is left out.
            if (!o->inherits("QQuickShortcut") || !o->property("enabled").toBool()) continue;
            QStringList keys;
            // A shortcut may carry its key in "sequence" or in "sequences", so both are read.
            const QVariant sequence = o->property("sequence");
            if (sequence.isValid() && !sequence.toString().isEmpty()) keys.append(sequence.toString());
            // An entry of the list is either a standard key, held as a number, or a text such as
            // "Ctrl+Y". The number is turned into the first key this platform binds to it, so both
            // kinds can be compared.
            for (const QVariant& v : o->property("sequences").toList())
                keys.append(
                    v.metaType().id() == QMetaType::Int
                        ? QKeySequence::keyBindings(QKeySequence::StandardKey(v.toInt())).value(0).toString()
                        : QKeySequence(v.toString()).toString());
            // One shortcut naming the same key in both properties is not a clash.
            keys.removeDuplicates();
            // Passing through QKeySequence gives one spelling for each key, so "ctrl+q" and
            // "Ctrl+Q" count together.
            for (const QString& k : keys)
                ++bound[QKeySequence(k).toString()];
        }
        for (auto it = bound.begin(); it != bound.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key() + " is bound more than once"));
        // Shows that the walk found shortcuts at all; with none, the loop above would pass.
        QVERIFY(bound.contains("Ctrl+Q"));
    }

    void undoFollowsTheLatestTidyWithoutAFocusChange() {
        // Held from before the tidy, because the entry's text changes afterwards and a search for
        // "Undo" would no longer find it.
        QQuickItem* undo = entry("&Edit", "Undo");
        QVERIFY(undo);
        QVERIFY2(!undo->isEnabled(), "no tidy yet, no typing");
        const Profile setup = setupWithFiles("Undoable");
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        // The preview is worked out on the fake runner, so there is no plan until its tasks have
        // run. The same goes for the tidy below.
        world->tasks.runAll();
        QVERIFY(model().preview() && model().preview()->hasPlan());
        model().executePreview("Tidying Undoable");
        world->tasks.runAll();
        QVERIFY(QTest::qWaitFor([&] { return !model().lastUndoableRunID().isEmpty(); }, 3000));
        // The entry is the same item, now titled for the run.
        QTRY_VERIFY(undo->property("text").toString().startsWith("Undo Tidy of “Undoable” ("));
        QVERIFY2(undo->isEnabled(), "Undo follows the run without the focus moving");
    }

    void menusAreAsWideAsTheirEntries() {
        // Long entries: the undo title of a setup with a long name.
        const Profile setup = setupWithFiles("Downloads of the whole family, sorted");
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        world->tasks.runAll();
        model().executePreview("Tidying");
        world->tasks.runAll();
        // The long title has to be in place before the menus are measured, or the Edit menu would
        // be tested with short entries only.
        QTRY_VERIFY(model().undoTitle().contains("whole family"));
        for (const QString title : {"&File", "&Edit", "&Tidy", "&Help"}) {
            closeEverything();
            QVERIFY(openMenu(title));
            for (QQuickItem* item : entriesOf(menuTitled(title))) {
                // Separators have no text that could be cut off.
                if (!item->inherits("QQuickMenuItem")) continue;
                QTRY_VERIFY(item->width() > 0);
                // Half a pixel is allowed for rounding, so 199.6 wide against a wanted 200 still
                // passes.
                QVERIFY2(item->width() + 0.5 >= item->implicitWidth(),
                         qPrintable(title + " › " + item->property("text").toString() + " is clipped"));
                // An entry can be wide enough and still cut its text when the label inside gets
                // less room. So each text below the entry is asked whether it was elided.
                for (QObject* o : everything(main)) {
                    auto* label = qobject_cast<QQuickItem*>(o);
                    if (!label || !label->inherits("QQuickText") || label->parentItem() == nullptr) continue;
                    if (!item->isAncestorOf(label)) continue;
                    QVERIFY2(!label->property("truncated").toBool(),
                             qPrintable(label->property("text").toString() + " is elided" +
                                        QString(" (label %1 of %2, entry %3 of %4, menu %5)")
                                            .arg(label->width())
                                            .arg(label->implicitWidth())
                                            .arg(item->width())
                                            .arg(item->implicitWidth())
                                            .arg(menuTitled(title)->property("width").toDouble())));
                }
            }
        }
    }

    void aScreenReaderFindsCleanNamesAndNoHiddenPieces() {
        const Profile setup = setupWithFiles("Reader");
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        world->tasks.runAll();
        QTRY_VERIFY(model().preview() && model().preview()->hasPlan());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(main);
        QVERIFY(window);
        QStringList names;
        QAccessibleInterface* coveredAddFolder = nullptr;
        // A std::function, because the walk calls itself. A QVERIFY that fails inside returns from
        // one level only: the failure is recorded and the walk goes on with the next node.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            // An invisible node ends its branch, so the names of the pieces beneath it are not
            // collected.
            if (!node || node->state().invisible) return;
            const QString name = node->text(QAccessible::Name);
            const QAccessible::Role role = node->role();
            names.append(name);
            if (name == QStringLiteral("Add Folder…") && role == QAccessible::Button) coveredAddFolder = node;
            // These are the roles a user operates, so each needs a name to be read out. Other
            // nodes may be nameless.
            const bool control = role == QAccessible::Button || role == QAccessible::MenuItem ||
                                 role == QAccessible::CheckBox || role == QAccessible::PageTab ||
                                 role == QAccessible::MenuBar || role == QAccessible::ScrollBar;
            if (control)
                QVERIFY2(!name.trimmed().isEmpty(),
                         qPrintable(QString("a nameless control, role %1").arg(role)));
            // Finds a shortcut mark left in a name: "&File" is caught, while "Salt & Pepper" is
            // not, because a space follows the sign.
            QVERIFY2(!QRegularExpression("&[^& ]").match(name).hasMatch(),
                     qPrintable(name + " shows its “&”"));
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(window);
        QVERIFY(names.contains("File"));
        // A copy, since the list is emptied before the next walk and these names are checked
        // further down.
        const QStringList withPreview = names;
        // The help screen, with its scroll bars.
        closeEverything();
        model().select(AppModel::HelpSelection);
        QTest::qWait(200);
        names.clear();
        walk(window);
        QVERIFY2(names.contains("Scroll the help text"), qPrintable(names.join("|")));
        QVERIFY(withPreview.contains("Menu bar"));
        QVERIFY(withPreview.contains("Tidy"));

        // Behind the preview, pressing the window's own controls through the accessibility
        // interface does nothing.
        closeEverything();
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        world->tasks.runAll();
        QTRY_VERIFY(model().preview() && model().preview()->hasPlan());
        QTest::qWait(100);
        // Cleared so that the pointer comes from this walk and not from the one before, whose
        // window state is gone.
        coveredAddFolder = nullptr;
        names.clear();
        walk(window);
        // The button has to be found even though the preview covers it, since otherwise the press
        // below would test nothing.
        QVERIFY2(coveredAddFolder, qPrintable(names.join("|")));
        QAccessibleActionInterface* actions = coveredAddFolder->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Gives a chooser that opens late the time to be recorded by the fake.
        QTest::qWait(100);
        QVERIFY2(world->dialogs.folderPrompts.empty(), "a covered control opened a folder chooser");
    }

    void tabReachesNoHiddenOrCoveredControl() {
        const Profile setup = setupWithFiles("Tabbing");
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        world->tasks.runAll();
        QTRY_VERIFY(model().preview() && model().preview()->hasPlan());
        // May be null if no such button exists. The loop then checks only that the focus is on
        // shown items.
        QQuickItem* addFolder =
            qobject_cast<QQuickItem*>(findByText(main, "QQuickAbstractButton", "Add Folder…"));
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(main, Qt::Key_Tab);
            QQuickItem* focus = main->activeFocusItem();
            // No focus at all is accepted here; inside the welcome guide below it is not.
            QVERIFY2(focus == nullptr || shown(focus), "the focus is on a hidden control");
            QVERIFY2(!addFolder || focus != addFolder, "the focus reached “Add Folder…” behind the preview");
        }
        // Space there would open a folder chooser.
        QVERIFY(world->dialogs.folderPrompts.empty());

        // The welcome guide keeps the focus among its own shown buttons.
        closeEverything();
        model().setShowOnboarding(true);
        QQuickItem* heading = nullptr;
        // Searches again on each retry, because the guide's heading may not exist until the guide
        // is shown.
        QTRY_VERIFY((heading = qobject_cast<QQuickItem*>(findNamed(main, "heading"))) && shown(heading));
        // Climbs from the heading to the pane that encloses the whole guide, the border the focus
        // must not cross.
        QQuickItem* guide = heading;
        while (guide && !guide->inherits("QQuickPane"))
            guide = guide->parentItem();
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(main, Qt::Key_Tab);
            QQuickItem* focus = main->activeFocusItem();
            QVERIFY2(focus && shown(focus), "the focus is on a hidden control");
            QVERIFY2(focus == guide || guide->isAncestorOf(focus),
                     qPrintable(QString("Tab left the guide for ") + focus->metaObject()->className() + " " +
                                focus->property("text").toString()));
        }
    }

    void outsideTextIsShownAsPlainText() {
        // A local server plays the host of the image. If the alert treated the name as markup, the
        // fetch would show up here as a connection. The system picks the port, which is then
        // written into the link.
        QTcpServer tracker;
        QVERIFY(tracker.listen(QHostAddress::LocalHost));
        const QString markup = QString("<img src=\"http://127.0.0.1:%1/track.png\"><br>Forged line evil")
                                   .arg(tracker.serverPort()) +
                               QChar(0x202E) + "txt.exe";
        // The name is percent-encoded so that its own signs do not split the query. No setup has
        // this name, so it comes back in the alert.
        model().handle(
            QUrl("sorvanefiles://preview?profile=" + QString::fromLatin1(QUrl::toPercentEncoding(markup))));
        QTRY_VERIFY(model().alert().contains("<img"));
        auto* label = qobject_cast<QQuickItem*>(findNamed(main, "alertText"));
        QVERIFY(label);
        QTRY_VERIFY(shown(label));
        // Plain text has to be set outright. By default a text item guesses from the content, and
        // this content looks like markup.
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(label->property("text").toString().contains("<img src="));
        // The name's direction mark is shown, not obeyed.
        QVERIFY(!label->property("text").toString().contains(QChar(0x202E)));
        // The mark is written out as its code. The comparison ignores case, so the hex digit may
        // be either e or E.
        QVERIFY2(label->property("text").toString().contains("evil\\u202etxt.exe", Qt::CaseInsensitive),
                 qPrintable(label->property("text").toString()));
        // A fetch would take a moment to arrive, so the check must not come straight away.
        QTest::qWait(500);
        QVERIFY2(!tracker.hasPendingConnections(), "the alert fetched the image of a name");
        // OK has the focus: Return closes the alert.
        QTest::keyClick(main, Qt::Key_Return);
        QTRY_VERIFY(model().alert().isEmpty());
    }

    // The finished run still holds the window when the folder arrives, so the folder has to wait
    // until the done page is closed and must not be lost.
    void aFolderSentWhileTheDonePageShowsIsPreviewedNext() {
        const Profile setup = setupWithFiles("Finished");
        model().startPreviewOf(QString::fromStdString(setup.id.text()));
        world->tasks.runAll();
        auto* tidy = qobject_cast<QQuickItem*>(findNamed(main, "tidyButton"));
        QVERIFY(tidy);
        // The button can be pressed only when the plan is there and the sheet is drawn.
        QTRY_VERIFY(shown(tidy) && tidy->isEnabled());
        click(tidy);
        // The tidy starts after the approval's short pause, then runs as background work.
        QTRY_VERIFY_WITH_TIMEOUT(model().run(), 3000);
        // The comma runs the queued tasks again at each retry, because the run may queue further
        // work as the event loop turns. Only then is it asked whether the run has ended.
        QTRY_VERIFY((world->tasks.runAll(), model().run() && !model().runInProgress()));
        const QString stuff = QDir::home().filePath("Stuff");
        QDir().mkpath(stuff);
        model().handle(QUrl::fromLocalFile(stuff));
        world->tasks.runAll();
        auto* done = qobject_cast<QQuickItem*>(findNamed(main, "doneButton"));
        QVERIFY(done);
        QTRY_VERIFY(shown(done));
        click(done);
        QTRY_VERIFY(!model().run());
        // Closing the page started this preview by itself; the folder is not sent a second time.
        QVERIFY2(model().preview(), "the folder sent meanwhile is still to be previewed");
        QCOMPARE(model().preview()->profileName(), QString("Stuff"));
    }

    void theAlertClosesByEscape() {
        model().setAlert("Something to say.");
        auto* ok = qobject_cast<QQuickItem*>(findNamed(main, "ok"));
        QVERIFY(ok);
        // Escape is sent to the window and goes to whatever has the focus, so the alert must have
        // taken it first.
        QTRY_VERIFY(ok->hasActiveFocus());
        QTest::keyClick(main, Qt::Key_Escape);
        QTRY_VERIFY(model().alert().isEmpty());
    }

    // The file name, the question's second text and the choice all hold markup, which the dialog
    // must show as typed.
    void ruleImportQuestionIsPlainText() {
        RuleImportQuestion question;
        question.message = "Add 1 rule from “<b>bold</b><br>x.sorvrules”?";
        question.informative = "<img src=\"http://127.0.0.1:1/x.png\">";
        question.choices = {"<i>Setup</i>"};
        question.accept = "Add Rules";
        question.cancel = "Cancel";
        QList<Qt::TextFormat> formats;
        QStringList texts;
        // askRuleImport() blocks until the dialog closes, so the look inside is scheduled
        // beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); },
                    3000))
                return;
            // Formats and texts are copied out here and compared after the dialog is gone. A
            // QVERIFY in this lambda would leave only the lambda and the dialog would stay open.
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                formats.append(label->textFormat());
                texts.append(label->text());
            }
            // Closes the dialog as a cancel does. Without it askRuleImport() would not return.
            dialog->reject();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.askRuleImport(question), std::nullopt);
        // Two entries mean two labels, the question and its second text. A label left to guess its
        // format would differ from PlainText and fail here.
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
        // The message passes through fmt::shown() before it is displayed, so it is compared in
        // that form.
        QVERIFY(texts.contains(fmt::shown(question.message)));
    }

    void theWelcomeSheetIsReadableInTheDark() {
        model().setShowOnboarding(true);
        QQuickItem* heading = qobject_cast<QQuickItem*>(findNamed(main, "heading"));
        QTRY_VERIFY((heading = qobject_cast<QQuickItem*>(findNamed(main, "heading"))) && shown(heading));
        // The window was made light; the desktop turns dark while it is open.
        Appearance::shared().applyOverride("dark");
        // The sheet is already open, so its colours must follow the change and not only be right
        // when it is made.
        QTRY_VERIFY(Appearance::shared().dark());
        QTest::qWait(100);
        // Climbs to the pane around the whole guide, whose corner gives checkInks() the
        // background.
        QQuickItem* guide = heading;
        while (guide && !guide->inherits("QQuickPane"))
            guide = guide->parentItem();
        QVERIFY(guide);
        checkInks(guide, "welcome-sheet-in-window-dark.png");
        // The alert, made at launch too.
        model().setShowOnboarding(false);
        model().setAlert("Something to say.");
        auto* text = qobject_cast<QQuickItem*>(findNamed(main, "alertText"));
        QTRY_VERIFY(text && shown(text));
        // The alert is a popup, not a pane, so the climb ends at the popup's own root item.
        QQuickItem* panel = text;
        while (panel && !panel->inherits("QQuickPopupItem"))
            panel = panel->parentItem();
        QVERIFY(panel);
        // Lets the alert finish appearing. A pixel taken while it is half transparent would give a
        // mixed background.
        QTest::qWait(200);
        checkInks(panel, "alert-in-window-dark.png");
        Appearance::shared().applyOverride("light");
    }
};

// Makes a full application object, which the windows and the widget dialog in these tests need;
// the guiless form would not do.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
