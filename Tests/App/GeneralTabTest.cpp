/*
 * Checks a settings tab that covers how long history is kept, the switch for update checks, the
 * last-checked footer, the download link and two buttons. Tests with state build a TempModel, put
 * a GeneralTab on its model and workspace, and compare the tab's answers with the engine's store.
 * The helpers in the general namespace are called directly with plain values or data rows. One
 * test leaves the engine out, to pin what the tab answers with no store behind it.
 */
#include "TempModel.h"

#include "viewmodels/DateText.h"
#include "viewmodels/GeneralTab.h"

#include "automation/UpdateInfo.h"
#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "values/DateTime.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {
UpdateInfo offer(const std::string& version, const std::string& url) {
    UpdateInfo info;
    info.product = "sorvane-files";
    info.version = version;
    info.url = url;
    return info;
}
} // namespace

class GeneralTabTest : public QObject {
    Q_OBJECT
  private slots:
    void retentionPickerListsExactlyFourEntries() {
        test::TempModel t;
        GeneralTab tab(*t.model, t.workspace);
        QStringList labels;
        QList<int> days;
        for (const QVariant& v : tab.retentionChoices()) {
            labels.append(v.toMap()["label"].toString());
            days.append(v.toMap()["days"].toInt());
        }
        QCOMPARE(labels, (QStringList{"30 days", "90 days", "1 year", "3 years"}));
        QCOMPARE(days, (QList<int>{30, 90, 365, 1095}));
        // The index counts from zero, so 365 days, the third entry, gives 2. A number that is not
        // offered, such as 45, gives -1 and is not rounded to a neighbour.
        QCOMPARE(general::retentionIndex(365), 2);
        QCOMPARE(general::retentionIndex(45), -1);
    }

    void retentionIsReadAndStored() {
        test::TempModel t;
        GeneralTab tab(*t.model, t.workspace);
        QCOMPARE(tab.loadDays(), 90);
        tab.storeDays(1095);
        QCOMPARE(t.model->engine()->store().historyDays(), 1095);
        QCOMPARE(tab.loadDays(), 1095);
    }

    void updateSwitchDefaultsOnAndStoresItsValue() {
        test::TempModel t;
        GeneralTab tab(*t.model, t.workspace);
        QSignalSpy changed(&tab, &GeneralTab::checkUpdatesChanged);
        QVERIFY(tab.checkUpdates());
        tab.setCheckUpdates(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!tab.checkUpdates());
        // The optional tells a stored false from a missing value, which would be nullopt, so this
        // proves that the switch wrote its state.
        QCOMPARE(t.model->engine()->store().setting<bool>("checkUpdates"), std::optional<bool>(false));
        // Writes a string where a bool belongs, directly into the store, so the setting exists but
        // cannot be read as a bool.
        t.model->engine()->store().setSettingJson("checkUpdates", Json("yes"));
        QVERIFY2(tab.checkUpdates(), "an unreadable value counts as on");
    }

    void withoutAnEngineDefaultsShowAndNothingIsStored() {
        test::TempModel t(test::TempModel::Engine::none);
        GeneralTab tab(*t.model, t.workspace);
        QSignalSpy changed(&tab, &GeneralTab::checkUpdatesChanged);
        QCOMPARE(tab.loadDays(), 90);
        tab.storeDays(30);
        QCOMPARE(tab.loadDays(), 90);
        tab.setCheckUpdates(false);
        // The signal comes although there is no store to keep the value, and the getter goes on
        // answering true. A listener that reads again on the signal therefore gets the real state
        // back.
        QCOMPARE(changed.count(), 1);
        QVERIFY(tab.checkUpdates());
    }

    void footerIsThePrivacySentenceUntilACheckSucceeded() {
        QCOMPARE(general::updateFooter(std::nullopt),
                 QString("Only the app’s version number is sent. Nothing is downloaded or changed until you "
                         "choose to."));
        const auto at = DateTime::fromIso8601("2026-12-01T12:00:00Z");
        // The trailing space is part of the expected text.
        QCOMPARE(general::updateFooter(at, QLocale("en_US")), QString("Last checked Dec 1, 2026. "));
    }

    void abbreviatedDatesFollowTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("American") << "en_US"
                                  << "Dec 1, 2026";
        QTest::newRow("British") << "en_GB"
                                 << "1 Dec 2026";
        QTest::newRow("German") << "de_DE"
                                << "1. Dez. 2026";
    }
    void abbreviatedDatesFollowTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // Noon UTC falls on 1 December in zones from UTC-12 up to just short of UTC+12, so the
        // expected day holds there even if the date is shown in local time.
        QCOMPARE(abbreviatedDate(*DateTime::fromIso8601("2026-12-01T12:00:00Z"), QLocale(locale)), text);
    }

    void downloadLinkOnlyForAnHttpsOffer_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https") << "https://example.org/get/2.0" << true;
        QTest::newRow("plain http") << "http://example.org/get" << false;
        QTest::newRow("a file") << "file:///home/u/run.sh" << false;
        // The scheme is right here but nothing follows it, so looking at the scheme alone would
        // not be enough to pass this row.
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not an address") << "download here" << false;
        QTest::newRow("empty") << "" << false;
    }
    void downloadLinkOnlyForAnHttpsOffer() {
        QFETCH(QString, url);
        QFETCH(bool, shown);
        const auto link = general::downloadLink(offer("2.1", url.toStdString()));
        QCOMPARE(link.has_value(), shown);
        if (link) {
            QCOMPARE(link->title, QString("Version 2.1 is available: Download"));
            QCOMPARE(link->url, QUrl(url));
        }
        QVERIFY(!general::downloadLink(std::nullopt));
    }

    void checkNowAndTheGuideButtonReachTheModel() {
        test::TempModel t;
        GeneralTab tab(*t.model, t.workspace);
        // Cleared first, so that the true checked below can only come from the button's call.
        t.model->setShowOnboarding(false);
        tab.showWelcomeGuideAgain();
        QVERIFY(t.model->showOnboarding());
        // A check by hand asks at once and answers in the alert, here that it failed.
        tab.checkNow();
        QCOMPARE(t.updates.requests, 1);
        // The answer is judged on the task runner; the fake one runs when told.
        const QString failed("Couldn’t check for updates right now. Sorvane File will try again later.");
        // The comma expression runs the waiting tasks and then compares the alert, and QTRY_VERIFY
        // repeats both until they succeed or its timeout passes. The extra parentheses keep the
        // comma from splitting the macro's argument.
        QTRY_VERIFY((t.tasks.runAll(), t.model->alert() == failed));
        QCOMPARE(tab.downloadTitle(), QString());
        tab.openDownload();
        QVERIFY2(t.workspace.opened.isEmpty(), "no offer: nothing is opened");
    }
};

QTEST_GUILESS_MAIN(GeneralTabTest)
#include "GeneralTabTest.moc"
