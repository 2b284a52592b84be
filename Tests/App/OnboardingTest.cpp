/*
 * Checks when the first-run guide is shown, what counts as having finished it and which folders it
 * offers. Four of the tests build a TempModel, act on it through an OnboardingGuide or the
 * engine's store, and read the answer back from the model or the setting "onboarded". Two of these
 * drop the model and relaunch it, to see what outlasts a session. The folder test needs no model:
 * it points XDG_CONFIG_HOME into a temporary home and calls quickChoices directly.
 */
#include "TempModel.h"

#include "model/OnboardingFlag.h"
#include "viewmodels/OnboardingGuide.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

class OnboardingTest : public QObject {
    Q_OBJECT

    static void writeUserDirs(const QString& configHome, const QByteArray& text) {
        QDir().mkpath(configHome);
        QFile file(configHome + "/user-dirs.dirs");
        // On failure QVERIFY returns from this helper alone; the test that called it is marked as
        // failed but runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

  private slots:
    void aFreshDataFolderShowsTheGuideUntilItIsFinished() {
        test::TempModel t;
        QVERIFY(t.model->showOnboarding());
        QVERIFY(!onboarding::isOnboarded(t.model->engine()));

        OnboardingGuide guide(*t.model);
        guide.finish();
        QVERIFY(!t.model->showOnboarding());
        QCOMPARE(t.model->engine()->store().setting<bool>("onboarded"), std::optional<bool>(true));
        // The old model goes first, so the relaunched one has to answer from what was saved.
        t.model.reset();
        QVERIFY2(!t.relaunch()->showOnboarding(), "the next launch shows no guide");
    }

    void onlyAStoredTrueCountsAsSeen_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("seen");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        // Valid JSON of the wrong type: a string reads as not seen instead of raising an error.
        QTest::newRow("not a flag") << "\"yes\"" << false;
        QTest::newRow("absent") << "" << false;
    }
    void onlyAStoredTrueCountsAsSeen() {
        QFETCH(QString, stored);
        QFETCH(bool, seen);
        test::TempModel t;
        if (!stored.isEmpty())
            t.model->engine()->store().setSettingJson("onboarded", json::parse(stored.toStdString()));
        QCOMPARE(onboarding::isOnboarded(t.model->engine()), seen);
        t.model.reset();
        QCOMPARE(t.relaunch()->showOnboarding(), !seen);
    }

    void withoutAnEngineTheGuideClosesAndShowsAgainNextTime() {
        test::TempModel t(test::TempModel::Engine::none);
        QVERIFY2(!t.model->showOnboarding(), "the guide does not open over the start-up error");
        t.model->setShowOnboarding(true); // asked for from the settings
        OnboardingGuide guide(*t.model);
        guide.finish();
        QVERIFY(!t.model->showOnboarding());
        // A null engine has to be accepted by both calls; nothing can be stored, so the answer
        // stays false.
        onboarding::markOnboarded(nullptr);
        QVERIFY(!onboarding::isOnboarded(nullptr));
    }

    void aCancelledChoiceFinishesNothing() {
        test::TempModel t;
        OnboardingGuide guide(*t.model);
        QVERIFY(!guide.chooseFolder());
        QVERIFY(t.model->showOnboarding());
        QVERIFY(!t.model->engine()->store().setting<bool>("onboarded"));
    }

    void quickChoicesAreTheSessionsFoldersThatExist() {
        QTemporaryDir home;
        const QString h = home.path();
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());

        QCOMPARE(onboarding::quickChoices(h).size(), 0u);

        QDir(h).mkpath("Downloads");
        QDir(h).mkpath("Desktop");
        using QC = onboarding::QuickChoice;
        QCOMPARE(onboarding::quickChoices(h),
                 (std::vector<QC>{{"Downloads", h + "/Downloads"}, {"Desktop", h + "/Desktop"}}));

        // A localised session: Downloads moved and existing, Desktop named but missing.
        writeUserDirs(h + "/.config",
                      "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
        QDir(h).mkpath("Téléchargements");
        // Downloads keeps its label and takes the configured path. Desktop drops out although the
        // Desktop folder made above still exists: once the file names Bureau, the default is no
        // fallback.
        QCOMPARE(onboarding::quickChoices(h), (std::vector<QC>{{"Downloads", h + "/Téléchargements"}}));

        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

QTEST_GUILESS_MAIN(OnboardingTest)
#include "OnboardingTest.moc"
