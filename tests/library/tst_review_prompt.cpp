// When closing the viewer asks for a review, what the prompt stores, and the hosts that can no
// longer show it.

#include "library/open/open_book_flow.h"
#include "library/open/review_prompt.h"
#include "support/open_fakes.h"

#include <QTest>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Text = std::optional<QString>;
using Percent = std::optional<qint64>;

// The same moment as the stored text "2026-01-01 00:00:00.000", so the rows can count their days
// from it.
const QDateTime kPostponedDay(QDate(2026, 1, 1), QTime(0, 0));

} // namespace

// std::optional columns need a metatype before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Percent)

class TestReviewPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shouldAsk_data()
    {
        QTest::addColumn<Text>("flag");
        QTest::addColumn<Text>("date");
        QTest::addColumn<Percent>("viewPercent");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expected");

        // 200 days is well beyond the 90 day pause, so in the rows using it the flag or the
        // percentage decides, not the date.
        const QDateTime later = kPostponedDay.addDays(200);
        const Text stored = QStringLiteral("2026-01-01 00:00:00.000");
        // The limit is strict: exactly 50 does not ask, 51 does.
        QTest::newRow("50 % is not enough") << Text() << Text() << Percent(50) << later << false;
        QTest::newRow("51 % asks") << Text() << Text() << Percent(51) << later << true;
        QTest::newRow("no percent counts 0") << Text() << Text() << Percent() << later << false;
        // 36000 seconds are 10 hours, so 89 days and 10 hours is still too early.
        QTest::newRow("89 days after") << Text() << stored << Percent(80) << kPostponedDay.addDays(89).addSecs(36000)
                                       << false;
        QTest::newRow("90 days after") << Text() << stored << Percent(80) << kPostponedDay.addDays(90) << true;
        // The pause ends on 2026-04-01 at 00:00, and that moment itself already asks. At 23:59 on
        // 31 March it is still too soon.
        QTest::newRow("a minute short of 90 days")
            << Text() << stored << Percent(80) << kPostponedDay.addDays(90).addSecs(-60) << false;
        // The expected false proves that this form is parsed. If it were unreadable it would count
        // as no date, and 80 % would ask.
        QTest::newRow("ISO date with T") << Text() << Text(QStringLiteral("2026-01-01T00:00:00.000")) << Percent(80)
                                         << kPostponedDay.addDays(10) << false;
        for (const char *no : {"N", "n", "false"})
            QTest::addRow("flag %s", no) << Text(QString::fromLatin1(no)) << Text() << Percent(99) << later << false;
        // Values outside the short list above leave the prompt on, even "no", "0" and the empty
        // text.
        for (const char *yes : {"Y", "y", "true", "no", "0", ""})
            QTest::addRow("flag '%s'", yes) << Text(QString::fromLatin1(yes)) << Text() << Percent(99) << later << true;
        QTest::newRow("unreadable date counts as none")
            << Text() << Text(QStringLiteral("last spring")) << Percent(60) << later << true;
    }
    void shouldAsk()
    {
        QFETCH(Text, flag);
        QFETCH(Text, date);
        QFETCH(Percent, viewPercent);
        QFETCH(QDateTime, now);
        QFETCH(bool, expected);

        // Everything the decision depends on is passed in, the current time included, so no clock
        // or preference store is involved.
        QCOMPARE(ReviewPrompt::shouldAsk(flag, date, viewPercent, now), expected);
    }

    // The viewer's close path with what the preference store holds: a date it cannot read is
    // logged and the prompt comes, instead of an error out of the close.
    void closePathReadsThePreferences_data()
    {
        QTest::addColumn<Text>("flag");
        QTest::addColumn<Text>("date");
        QTest::addColumn<Percent>("viewPercent");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("logged");
        QTest::newRow("nothing stored") << Text() << Text() << Percent(51) << true << QString();
        QTest::newRow("switched off") << Text(QStringLiteral("N")) << Text() << Percent(99) << false << QString();
        QTest::newRow("postponed 10 days ago")
            << Text() << Text(QStringLiteral("2026-02-20 00:00:00.000")) << Percent(99) << false << QString();
        // Eight digits without separators are not accepted as a date-time. The date is dropped,
        // and 99 % is then enough to ask.
        QTest::newRow("unreadable date") << Text() << Text(QStringLiteral("20260220")) << Percent(99) << true
                                         << QStringLiteral("show_review_popup_date is not a date-time");
    }
    void closePathReadsThePreferences()
    {
        QFETCH(Text, flag);
        QFETCH(Text, date);
        QFETCH(Percent, viewPercent);
        QFETCH(bool, asked);
        QFETCH(QString, logged);
        OpenFixture f;
        ConsoleCapture console;
        // An empty optional leaves the key out of the store altogether, which is not the same as
        // saving an empty text.
        if (flag)
            f.prefs->saveData(storage::prefkeys::showReviewPopup, *flag);
        if (date)
            f.prefs->saveData(storage::prefkeys::showReviewPopupDate, *date);

        awaitTask(ReviewPrompt::checkReviewPopup(f.container, f.flow, viewPercent));

        QCOMPARE(f.dialogs.shown, asked ? QStringList{"review"} : QStringList());
        // Rows with no expected text check nothing about the console; they do not demand silence.
        if (!logged.isEmpty())
            QVERIFY(console.contains(logged));
    }

    // "다음에 하기" stores the start of the day it was chosen on; the inquiry link opens the
    // browser and stores nothing; closing otherwise stores nothing.
    void reviewAnswers_data()
    {
        QTest::addColumn<bool>("postponed");
        QTest::addColumn<bool>("inquiry");
        QTest::addColumn<Text>("stored");
        // Chosen at 23:50, stored as 00:00 of the same day, so the pause runs from the start of
        // that day.
        QTest::newRow("later at 23:50") << true << false << Text(QStringLiteral("2026-03-02 00:00:00.000"));
        QTest::newRow("inquiry link") << false << true << Text();
        QTest::newRow("closed") << false << false << Text();
    }
    void reviewAnswers()
    {
        QFETCH(bool, postponed);
        QFETCH(bool, inquiry);
        QFETCH(Text, stored);
        OpenFixture f;
        f.now = QDateTime(QDate(2026, 3, 2), QTime(23, 50));
        // The answer the fake dialog gives: true is the choice to be asked later. Both the inquiry
        // row and the closed row answer false.
        f.dialogs.modalAnswers = {postponed};

        awaitTask(f.flow->showReviewPopup());
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.shown, QStringList{"review"}, 10000);
        if (inquiry) {
            QVERIFY(f.dialogs.inquiry);
            // Calling the handler that the dialog was given stands for a click on the link.
            f.dialogs.inquiry();
        }

        // Polls for up to 10 seconds, so a value saved slightly later still counts.
        QTRY_COMPARE_WITH_TIMEOUT(f.prefs->getString(storage::prefkeys::showReviewPopupDate), stored, 10000);
        QCOMPARE(f.calls.filter(QStringLiteral("browser")),
                 inquiry ? QStringList{QStringLiteral("browser ") + f.web() + "/v3/customer/qna?nav_hidden=y"}
                         : QStringList());
        // 89 days after 2 March 23:50 is 30 May 23:50. The pause counted from midnight ends on 31
        // May at 00:00, ten minutes later, so the prompt must still stay away.
        if (postponed)
            QVERIFY(!ReviewPrompt::shouldAsk(*f.prefs, 99, f.now.addDays(89)));
    }

    // A screen that has gone before the close reaches it shows nothing and says so; the close
    // path goes on.
    void goneHostShowsNothing_data()
    {
        QTest::addColumn<bool>("flowGone");
        QTest::newRow("screen object gone") << false;
        QTest::newRow("flow gone") << true;
    }
    void goneHostShowsNothing()
    {
        QFETCH(bool, flowGone);
        OpenFixture f;
        ConsoleCapture console;
        // A weak pointer does not keep the flow alive, so resetting the fixture's pointer can
        // leave this one expired. In the other row the flow survives and it is the screen object
        // behind it that is gone.
        const std::weak_ptr<OpenBookHost> host = f.flow;
        if (flowGone)
            f.flow.reset();
        else
            f.host.reset();

        // With nothing stored, 90 % would normally ask, so an empty list of dialogs is due to the
        // missing host.
        awaitTask(ReviewPrompt::checkReviewPopup(f.container, host, 90));

        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(console.contains(QStringLiteral("no longer mounted")));
    }

    // The other prompts of a gone screen are skipped the same way.
    void goneHostSkipsEveryDialog()
    {
        OpenFixture f;
        ConsoleCapture console;
        f.host.reset();

        // Returns no task to wait for here, unlike the two calls after it. Its message is the one
        // checked at the end, and it has to name the skipped method.
        f.flow->showPayModal();
        awaitTask(f.flow->showMessageDialog(QStringLiteral("m")));
        awaitTask(f.flow->showRestrictedContentDialog());

        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(
            console.contains(QStringLiteral("showPayModal skipped: the screen that started it is no longer mounted")));
    }

    // The pay prompt: choosing to subscribe opens the product page in the browser.
    void payModal_data()
    {
        QTest::addColumn<bool>("subscribe");
        QTest::newRow("subscribe") << true;
        QTest::newRow("close") << false;
    }
    void payModal()
    {
        QFETCH(bool, subscribe);
        OpenFixture f;
        f.dialogs.modalAnswers = {subscribe};

        f.flow->showPayModal();

        // The pay prompt is started without waiting, so both the dialog and the browser call are
        // polled for.
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.shown, QStringList{"pay"}, 10000);
        if (subscribe)
            QTRY_COMPARE_WITH_TIMEOUT(f.calls.filter(QStringLiteral("browser")).size(), 1, 10000);
        else
            QVERIFY(f.calls.filter(QStringLiteral("browser")).isEmpty());
        // Reached only once the wait above has found an entry, because a failed QTRY check leaves
        // the test function; first() therefore never meets an empty list.
        if (subscribe)
            QVERIFY(f.calls.filter(QStringLiteral("browser")).first().contains(QStringLiteral("/v3/product")));
    }
};

// Creates the application object whose event loop the waiting checks above depend on.
QTEST_MAIN(TestReviewPrompt)
#include "tst_review_prompt.moc"
