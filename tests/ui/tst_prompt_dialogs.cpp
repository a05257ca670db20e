// The prompt dialogs on the real modal host, drawn in the window: what each button, link, key
// and barrier does, what the awaiting caller receives, their pictures in both themes, and the
// open-book flows' dialogs as the running client registers them.

#include "prompt_dialog_fixture.h"
#include "service/neighbours/prompt_dialogs.h"
#include "shell/window/key_util.h"
#include "support/await_task.h"
#include "support/running_client.h"
#include "support/scripted_dialog_presenter.h"
#include "ui/dialogs/oss_licenses.h"
#include "ui/dialogs/prompt_dialogs_impl.h"
#include "ui/dialogs/prompt_modals.h"

#include <QCoroTask>
#include <QSignalSpy>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

// Drives the dialogs mostly through one path. A test shows the window, starts a dialog without
// awaiting it, waits until a named item is drawn, clicks or presses a key, checks which dialogs
// the host still lists, and only then takes the answer from the task. Input sent before the item
// is drawn would miss the dialog, so the wait comes first. The widest card is 575, so in a window
// of 1000 by 800 the point (5, 5) serves as the barrier click.
const QSize kWindow(1000, 800);

// The host lists its dialogs oldest first, so the last entry is the top one, and its id is what
// finish() takes. At least one dialog must be open, because constLast() needs a non-empty list.
int topId(ModalHost &host) { return host.dialogs().constLast().toMap().value(QStringLiteral("id")).toInt(); }

// Builds rows with the same "name" and "link" keys the dialog reads. Order is kept, so pair 0 is
// drawn as licenseRow0, and an empty address stays in the row as an empty string.
QVariantList licenseRows(const QList<std::pair<QString, QString>> &rows)
{
    QVariantList list;
    for (const auto &[name, link] : rows)
        list.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("link"), link}});
    return list;
}

} // namespace

// Tests that draw in a window build their own PromptDialogFixture, so recorded calls, opened
// addresses, preferences and the overlay start fresh in each. The last two differ: one replaces
// the host by a scripted presenter, the other runs the assembled client.
class TestPromptDialogs : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain() before it creates the application object, which is early enough to
    // choose how the windows are rendered.
    static void initMain() { DialogRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // One picture per dialog and theme; the cards' widths and the pictures' sizes.
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("width");
        // Six dialogs in two themes give twelve rows, named for example "pay dark". The width is
        // the same in both themes, so a theme that changed the layout would fail here.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("device_register %s", theme) << "device_register" << dark << 328.0;
            QTest::addRow("pay %s", theme) << "pay" << dark << 328.0;
            QTest::addRow("review %s", theme) << "review" << dark << 328.0;
            QTest::addRow("reset %s", theme) << "reset" << dark << 555.0;
            QTest::addRow("open_license %s", theme) << "open_license" << dark << 575.0;
            QTest::addRow("open_license_empty %s", theme) << "open_license_empty" << dark << 575.0;
        }
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(double, width);
        PromptDialogFixture f;
        // The theme is set before the window is shown, so the dialog is built in it and does not
        // have to be rebuilt.
        f.r.setDark(dark);
        QVERIFY(f.r.show(kWindow));
        // The two licence entries differ only in their argument. Without one the card is expected
        // to have rows and no spinner; an explicitly empty list is expected to give the spinner
        // and no list.
        const QHash<QString, ModalSpec> specs{
            {QStringLiteral("device_register"), deviceRegisterModalSpec()},
            {QStringLiteral("pay"), payModalSpec()},
            {QStringLiteral("review"), reviewModalSpec()},
            {QStringLiteral("reset"), resetModalSpec()},
            {QStringLiteral("open_license"), openLicenseModalSpec()},
            {QStringLiteral("open_license_empty"), openLicenseModalSpec(QVariantList())},
        };
        auto answer = f.r.host().showModal(specs.value(name));
        // The card is looked up by name until it exists, for up to ten seconds. On a timeout the
        // macro leaves the test, so the width check below does not dereference a null item.
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("modalCard")), 10000);
        // Each row gets a picture name of its own, such as dialog_pay_dark, so no theme overwrites
        // another's picture.
        const QImage image = f.r.grab(QStringLiteral("dialog_%1_%2").arg(name, dark ? "dark" : "light"));
        QVERIFY(!image.isNull());
        QCOMPARE(f.r.find(QStringLiteral("modalCard"))->width(), width);

        if (name == QLatin1String("review")) {
            QQuickItem *picture = f.r.find(QStringLiteral("reviewPicture"));
            QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(240, 194));
            // One button across the card: "다음에 하기".
            QVERIFY(!f.r.find(QStringLiteral("confirmButton")));
            // The same 328 as the card's width: with no confirm button beside it, the cancel
            // button takes the full row.
            QCOMPARE(f.r.find(QStringLiteral("cancelButton"))->width(), 328.0);
        } else if (name == QLatin1String("pay")) {
            QQuickItem *picture = f.r.find(QStringLiteral("payPicture"));
            QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(280, 160));
        } else if (name == QLatin1String("open_license")) {
            QVERIFY(f.r.find(QStringLiteral("licenseRow0")));
            QVERIFY(!f.r.find(QStringLiteral("licenseSpinner")));
        } else if (name == QLatin1String("open_license_empty")) {
            QVERIFY(f.r.find(QStringLiteral("licenseSpinner")));
            QVERIFY(!f.r.find(QStringLiteral("licenseList")));
        }
        // Closing through the host works alike for all six dialogs, including the review prompt,
        // which ignores Escape and the barrier. The invalid QVariant handed in is what the
        // awaiting caller must receive.
        f.r.host().finish(topId(f.r.host()), QVariant());
        QVERIFY(f.r.closesAll());
        QVERIFY(!awaitTask(std::move(answer)).isValid());
    }

    // What the reset prompt hands the rail drawer for each way of closing it.
    void resetAnswers_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("close"); // "confirm", "cancel", "escape", "enter" or "barrier"
        // A QVariant rather than a bool, because three outcomes have to be told apart: confirmed
        // with the box ticked, confirmed without it, and closed with no answer at all.
        QTest::addColumn<QVariant>("expected"); // true, false or invalid (no result)
        QTest::newRow("confirm untouched") << 0 << "confirm" << QVariant(false);
        QTest::newRow("confirm ticked") << 1 << "confirm" << QVariant(true);
        QTest::newRow("confirm ticked twice") << 2 << "confirm" << QVariant(false);
        QTest::newRow("취소 after ticking") << 1 << "cancel" << QVariant();
        QTest::newRow("Escape after ticking") << 1 << "escape" << QVariant();
        QTest::newRow("barrier after ticking") << 1 << "barrier" << QVariant();
        QTest::newRow("Enter after ticking") << 1 << "enter" << QVariant(true);
    }
    void resetAnswers()
    {
        QFETCH(int, ticks);
        QFETCH(QString, close);
        QFETCH(QVariant, expected);
        PromptDialogFixture f;
        QVERIFY(f.r.show(kWindow));
        auto answer = showResetModal(f.r.host());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("resetCheckbox")), 10000);
        // The text beside the box does not toggle it.
        f.r.click(QStringLiteral("resetCheckboxLabel"));
        // Each click flips the box, so the state is the parity of the clicks: two ticks give 2 % 2
        // = 0, an unticked box, and the confirm button then answers false.
        for (int i = 0; i < ticks; ++i)
            f.r.click(QStringLiteral("resetCheckbox"));
        const QQuickItem *modal = f.r.find(QStringLiteral("resetModal"));
        QVERIFY(modal); // a click beside the box did not close the dialog
        // Read while the dialog is still open, since the item goes away with it. This separates a
        // box that did not toggle from an answer that was passed on wrongly.
        QCOMPARE(modal->property("fullReset").toBool(), ticks % 2 == 1);

        if (close == QLatin1String("confirm"))
            f.r.click(QStringLiteral("confirmButton"));
        else if (close == QLatin1String("cancel"))
            f.r.click(QStringLiteral("cancelButton"));
        else if (close == QLatin1String("escape"))
            f.r.key(Qt::Key_Escape);
        else if (close == QLatin1String("enter"))
            f.r.key(Qt::Key_Return);
        else
            f.r.click(QPoint(5, 5));
        QVERIFY(f.r.closesAll());
        const std::optional<bool> result = QCoro::waitFor(std::move(answer));
        // Presence is compared before the value. An untouched confirm gives an optional holding
        // false, while cancel gives an empty one; comparing only the values would let the two pass
        // for each other.
        QCOMPARE(result.has_value(), expected.isValid());
        if (result)
            QCOMPARE(*result, expected.toBool());
    }

    // The spinner of the flow that opened the device prompt goes as the dialog is built, and
    // again at each theme change while it is open, which rebuilds it.
    void deviceRegisterRemovesTheSpinner()
    {
        PromptDialogFixture f;
        QVERIFY(f.r.show(kWindow));
        // The spinner goes up before the prompt is shown, as in a flow that is still loading, and
        // the check after it proves there is something for the dialog to remove.
        QCoro::waitFor(f.overlay().showLoadingOverlay());
        QCOMPARE(f.overlay().kind(), OverlaySlot::Kind::loading);
        auto answer = f.r.host().showModal(deviceRegisterModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("deviceRegisterModal")), 10000);
        // Compared at once, without retrying: by the time the dialog can be found, the spinner
        // must already be gone.
        QCOMPARE(f.overlay().kind(), OverlaySlot::Kind::none);
        for (const bool dark : {true, false}) {
            // The spinner is put back before each theme change, so its disappearance can come only
            // from that change and not from the step before. Going dark and then light makes the
            // second step a real change.
            awaitTask(f.overlay().showLoadingOverlay());
            QCOMPARE(f.overlay().kind(), OverlaySlot::Kind::loading);
            f.r.setDark(dark);
            QTRY_COMPARE_WITH_TIMEOUT(f.overlay().kind(), OverlaySlot::Kind::none, 10000);
        }
        f.r.click(QStringLiteral("cancelButton"));
        QVERIFY(f.r.closesAll());
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
        QVERIFY(f.calls.isEmpty()); // "닫기" opens nothing
    }

    // "내 기기 관리 >": the dialog is gone before the main web view is asked for the device page.
    void deviceRegisterClosesBeforeOpeningThePage()
    {
        PromptDialogFixture f;
        QVERIFY(f.r.show(kWindow));
        // The value -1 means the web view was never called. The callback stores the number of open
        // dialogs at the moment of the call, so 0 proves the prompt had left the list and 1 would
        // mean it was still there.
        int openAt = -1;
        f.recordingWebview().onCall = [&](const QString &) { openAt = int(f.r.host().dialogs().size()); };
        auto answer = f.r.host().showModal(deviceRegisterModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("deviceRegisterModal")), 10000);
        f.r.click(QStringLiteral("confirmButton"));
        QVERIFY(f.r.closesAll());
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
        // Comparing the whole list also proves that there was exactly one call, and that it
        // carried the full address of the device page.
        QCOMPARE(f.calls, QStringList{QStringLiteral("webview.openPage ") + f.web(QStringLiteral("/v3/device"))});
        QCOMPARE(openAt, 0);
    }

    // "구독하기" closes the prompt first; only a signed-in address reaches the browser.
    void paySubscribes_data()
    {
        QTest::addColumn<bool>("signOn");
        QTest::newRow("sign-on answers") << true;
        QTest::newRow("sign-on fails") << false;
    }
    void paySubscribes()
    {
        QFETCH(bool, signOn);
        PromptDialogFixture f;
        const QString signOnAddress = QStringLiteral("https://auth.example/sso/login?code=a1");
        // The replies are in place before the click that sends the request. The failing row
        // answers 403 with a body that has no sso_auth_url.
        f.service.on(FakeHost::apis, "GET", QString::fromLatin1(PromptDialogFixture::kSsoPath),
                     signOn ? FakeReply::json(QJsonObject{{QStringLiteral("sso_auth_url"), signOnAddress}})
                            : FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("no")}}, 403));
        // This reply is set for both rows, so in the failing row the refused sign-on is the only
        // thing that differs and keeps the browser closed.
        f.service.on(FakeHost::api, "POST", QString::fromLatin1(PromptDialogFixture::kDeepPath),
                     FakeReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
        QVERIFY(f.r.show(kWindow));
        // The spy must exist before the click, or it could miss the signal that ends the
        // subscription flow.
        QSignalSpy finished(&f.actions(), &PromptDialogActions::subscribeFinished);
        auto answer = f.r.host().showModal(payModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("payModal")), 10000);

        f.r.click(QStringLiteral("confirmButton"));
        // A plain check and not a retrying one: retrying would run the event loop, let replies
        // arrive, and hide a prompt that closes only after them.
        QVERIFY(f.r.host().dialogs().isEmpty()); // before any reply
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
        QVERIFY(finished.wait(5000));
        // The first emission's first argument tells whether the sign-on succeeded, so the signal
        // has to come in the failing row too.
        QCOMPARE(finished.constFirst().constFirst().toBool(), signOn);
        const RecordedRequest request
            = f.service.lastRequest(FakeHost::apis, QString::fromLatin1(PromptDialogFixture::kSsoPath));
        // The page to return to is sent with the sign-on request itself, and is therefore checked
        // for both rows.
        QCOMPARE(request.queryValue(QStringLiteral("next")), f.web(QStringLiteral("/v3/product")));
        if (signOn) {
            QCOMPARE(f.browser->opened.size(), 1);
            // Only the start of the address is compared, up to "token=". The browser must get the
            // redirect page on the web host, not the address the sign-on reply carried.
            QVERIFY(f.browser->opened.constFirst().toString().startsWith(
                f.web(QStringLiteral("/v3/oauth/redirect?token="))));
        } else {
            QVERIFY(f.browser->opened.isEmpty()); // not even the page signed out
        }
        QCOMPARE(f.r.host().dialogs().size(), 0); // and no notice
    }

    // "다음에 하기" at 23:50 keeps that day at 00:00, so the 90 days count from its start.
    void reviewPostponesFromTheStartOfTheDay()
    {
        PromptDialogFixture f;
        // The clock is replaced before the click and stands ten minutes before midnight. Storing
        // the moment itself, or rounding to the nearest day, would give a different text from
        // 2026-03-14 00:00:00.000.
        f.actions().setNow([] { return QDateTime(QDate(2026, 3, 14), QTime(23, 50)); });
        QVERIFY(f.r.show(kWindow));
        auto answer = f.r.host().showModal(reviewModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("reviewModal")), 10000);
        f.r.click(QStringLiteral("cancelButton"));
        QVERIFY(f.r.closesAll());
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
        QCOMPARE(f.prefs->getString(storage::prefkeys::showReviewPopupDate), QStringLiteral("2026-03-14 00:00:00.000"));
        QVERIFY(f.prefs->getShowReviewPopup()); // the prompt may come back later
        QVERIFY(f.browser->opened.isEmpty());
    }

    // The inquiry link, Escape and the barrier leave the review prompt open and the preferences alone.
    void reviewStaysOpen_data()
    {
        QTest::addColumn<QString>("action");
        // How many addresses the browser must have received after the action. Return is harmless
        // because this prompt has no confirm button to press.
        QTest::addColumn<int>("launches");
        QTest::newRow("link") << "link" << 1;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("barrier") << "barrier" << 0;
        QTest::newRow("Return") << "return" << 0;
    }
    void reviewStaysOpen()
    {
        QFETCH(QString, action);
        QFETCH(int, launches);
        PromptDialogFixture f;
        QVERIFY(f.r.show(kWindow));
        auto answer = f.r.host().showModal(reviewModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("reviewModal")), 10000);
        if (action == QLatin1String("link"))
            f.r.click(QStringLiteral("reviewInquiryLink"));
        else if (action == QLatin1String("escape"))
            f.r.key(Qt::Key_Escape);
        else if (action == QLatin1String("return"))
            f.r.key(Qt::Key_Return);
        else
            f.r.click(QPoint(5, 5));
        // Pending events are handled before the count is read. A retrying check would not help,
        // since one open dialog is also the state before the action and would pass immediately.
        QCoreApplication::processEvents();
        QCOMPARE(f.r.host().dialogs().size(), 1);
        QCOMPARE(f.browser->opened.size(), launches);
        if (launches)
            QCOMPARE(f.browser->opened.constFirst(), QUrl(f.web(QStringLiteral("/v3/customer/qna?nav_hidden=y"))));
        // Both keys must be absent altogether, not merely hold a default: nothing but the postpone
        // button may write them.
        QVERIFY(!f.prefs->getString(storage::prefkeys::showReviewPopupDate));
        QVERIFY(!f.prefs->getString(storage::prefkeys::showReviewPopup));
        // None of the four actions closes the prompt, so the host ends it and the task can finish.
        f.r.host().finish(topId(f.r.host()), QVariant());
        QVERIFY(f.r.closesAll());
        QVERIFY(!awaitTask(std::move(answer)).isValid());
    }

    // Only http and https leave the client: a web host or licence address of another scheme
    // opens nothing, and a licence address of another scheme shows as plain text.
    void onlyWebAddressesReachTheBrowser()
    {
        PromptDialogFixture f;
        // The inquiry address is the web host followed by a path, as the link test shows, so with
        // this host it would begin with file: and must be refused.
        f.r.container.read<FlavorConfig>().configure(QStringLiteral("production"),
                                                     {{hostkeys::webHost, QStringLiteral("file:///etc")}});
        f.actions().openInquiryPage();
        QVERIFY(f.browser->opened.isEmpty());

        QVERIFY(f.r.show(kWindow));
        auto answer = f.r.host().showModal(
            openLicenseModalSpec(licenseRows({{QStringLiteral("local"), QStringLiteral("file:///etc/passwd")},
                                              {QStringLiteral("script"), QStringLiteral("javascript:alert(1)")},
                                              {QStringLiteral("web"), QStringLiteral("https://example.org/pkg")}})));
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("licenseRow2")), 10000);
        for (int row : {0, 1, 2}) {
            // Every row has an item named licenseLink, so the search starts from the row. A search
            // of the whole window could not tell which row it had found.
            QQuickItem *link = DialogRenderer::findIn(f.r.find(QStringLiteral("licenseRow%1").arg(row)),
                                                      QStringLiteral("licenseLink"));
            QVERIFY(link);
            // The centre of the link is mapped to scene coordinates, because the click is sent to
            // the window and not to the item.
            QTest::mouseClick(f.r.view.get(), Qt::LeftButton, {},
                              link->mapToScene({link->width() / 2, link->height() / 2}).toPoint());
            // The text is reached by position, as the first child of the link's last child, so a
            // change to that nesting in the dialog breaks this lookup. The underline marks a
            // working link, here row 2 only.
            const QQuickItem *text = link->childItems().constLast()->childItems().constFirst();
            QCOMPARE(text->property("font").value<QFont>().underline(), row == 2);
        }
        // All three rows were clicked by now, so a list with this single address shows that the
        // other two opened nothing.
        QCOMPARE(f.browser->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/pkg"))});
        QCOMPARE(f.r.host().dialogs().size(), 1); // a link click leaves the list open

        f.r.click(QStringLiteral("confirmButton"));
        // This dialog answers with its button's title and not with a bool; pressing Return gives
        // the same text.
        QCOMPARE(QCoro::waitFor(std::move(answer)).toString(), QStringLiteral("확인"));
    }

    // The list as the build wrote it, in character-code order; a package without an address
    // shows its name above an empty link line.
    void licenseListOrderAndLinks()
    {
        const QStringList names = [] {
            QStringList list;
            for (const Package &package : sortedByName({{.name = QStringLiteral("zlib")},
                                                        {.name = QStringLiteral("Qt")},
                                                        {.name = QStringLiteral("abc")},
                                                        {.name = QStringLiteral("ABC")},
                                                        {.name = QStringLiteral("_x")}}))
                list.append(package.name);
            return list;
        }();
        // By character code "A" is 65, "Q" 81, "_" 95, "a" 97 and "z" 122, which puts every
        // capital before the underscore and the small letters last. A sort that ignores case would
        // bring "abc" next to "ABC".
        QCOMPARE(names, (QStringList{"ABC", "Qt", "_x", "abc", "zlib"}));
        // The repository wins when both addresses are known, the homepage stands in when it is
        // missing, and with neither the link is empty.
        QCOMPARE((Package{.homepage = QStringLiteral("h"), .repository = QStringLiteral("r")}).link(),
                 QStringLiteral("r"));
        QCOMPARE((Package{.homepage = QStringLiteral("h")}).link(), QStringLiteral("h"));
        QCOMPARE(Package{}.link(), QString());

        PromptDialogFixture f;
        const QVariantList rows = f.actions().licenseRows();
        // Without a lower bound, an empty or nearly empty list would pass the order check below
        // without proving anything.
        QVERIFY(rows.size() > 10);
        bool httplib = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString name = rows.at(i).toMap().value(QStringLiteral("name")).toString();
            httplib = httplib || name.contains(QLatin1String("httplib"));
            // Comparing neighbours is enough to prove the whole order, and <= lets two rows share
            // a name.
            if (i > 0)
                QVERIFY2(rows.at(i - 1).toMap().value(QStringLiteral("name")).toString() <= name, qPrintable(name));
        }
        QVERIFY(httplib); // header-only, compiled in

        QVERIFY(f.r.show(kWindow));
        auto answer = f.r.host().showModal(openLicenseModalSpec(licenseRows(
            {{QStringLiteral("ABC"), QString()}, {QStringLiteral("abc"), QStringLiteral("https://abc.example")}})));
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("licenseRow1")), 10000);
        QQuickItem *empty
            = DialogRenderer::findIn(f.r.find(QStringLiteral("licenseRow0")), QStringLiteral("licenseLink"));
        QVERIFY(empty);
        QCOMPARE(empty->childItems().constLast()->childItems().constFirst()->property("text").toString(), QString());
        // An empty text could collapse to no height; the line must keep its space so that rows
        // with and without an address are laid out alike.
        QVERIFY(empty->height() > 0); // the line is there, empty
        f.r.key(Qt::Key_Return);
        QCOMPARE(QCoro::waitFor(std::move(answer)).toString(), QStringLiteral("확인"));
    }

    // The window's Escape handler (the main web view's) hears nothing while a dialog is open.
    void escapeReachesOnlyTheDialog()
    {
        PromptDialogFixture f;
        QVERIFY(f.r.show(kWindow));
        shell::KeyUtil &keys = f.r.container.read<shell::KeyUtil>();
        QList<int> heard;
        // The callback keeps a reference to the local list, so the hot keys are unregistered at
        // the end of the test, before that list goes out of scope.
        keys.setCallback([&heard](const shell::HotKey &hotKey) { heard << hotKey.key; });
        keys.registerHotKeys();
        auto answer = showResetModal(f.r.host());
        QTRY_VERIFY_WITH_TIMEOUT(f.r.find(QStringLiteral("resetModal")), 10000);
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
        // Two ways past the dialog are checked: the hot key callback here, and the keys counted by
        // the page underneath.
        QVERIFY(heard.isEmpty());
        QCOMPARE(f.r.pageKeys(), 0);
        keys.unregisterAll();
    }

    // The open-book flows' dialogs: the right dialog over the right barrier, and nothing left
    // to the caller where the dialog acts itself.
    void promptDialogsAskForTheirDialogs()
    {
        Container container;
        ScriptedDialogPresenter presenter;
        // With the presenter scripted no window is needed: it keeps the specs it is asked to show
        // and returns the answers queued beforehand, so each queue is filled before the calls that
        // use it.
        container.registerRef<DialogPresenter>(presenter);
        PromptDialogsImpl dialogs(container);

        presenter.textAnswers = {ModalResult::confirmed};
        const PromptNotice notice{.name = QStringLiteral("alreadyDownloaded"),
                                  .title = QStringLiteral("다운로드 안내"),
                                  .message = QStringLiteral("이미 다운로드 완료된 도서입니다."),
                                  .confirmButtonTitle = QStringLiteral("확인"),
                                  .barrierDismissible = false};
        QCOMPARE(QCoro::waitFor(dialogs.showNotice(notice)), PromptAnswer::confirmed);
        QCOMPARE(presenter.textModals.size(), 1);
        const TextModalSpec text = presenter.textModals.constFirst();
        QCOMPARE(text.title, notice.title);
        QCOMPARE(text.subtitle, notice.message);
        // The notice names only a confirm button, which selects the one-button type.
        QCOMPARE(text.type, ModalType::primaryOneButton);
        QVERIFY(!text.barrierDismissible);
        QCOMPARE(text.barrierColor, QColor::fromRgba(kDefaultBarrierColor));

        // One empty answer for each of the three dialogs below. Each call must turn it into a
        // false result, so the caller has nothing further to do.
        presenter.modalAnswers = {QVariant(), QVariant(), QVariant()};
        QVERIFY(!QCoro::waitFor(dialogs.showDeviceRegisterModal()));
        QVERIFY(!QCoro::waitFor(dialogs.showPayModal()));
        int inquiries = 0;
        QVERIFY(!QCoro::waitFor(dialogs.showReviewModal([&inquiries] { ++inquiries; })));
        QCOMPARE(presenter.modals.size(), 3);
        const ModalSpec device = presenter.modals.at(0);
        QCOMPARE(device.component, QUrl(QString::fromLatin1(kDeviceRegisterModalComponent)));
        QVERIFY(device.barrierDismissible);
        QCOMPARE(device.barrierColor, QColor::fromRgba(kDefaultBarrierColor));
        const ModalSpec pay = presenter.modals.at(1);
        QCOMPARE(pay.component, QUrl(QString::fromLatin1(kPayModalComponent)));
        QVERIFY(pay.barrierDismissible);
        // The first byte is the alpha: 0xCC is 204, and 204 / 255 = 0.8.
        QCOMPARE(pay.barrierColor, QColor::fromRgba(0xCC000000)); // black at 80 %
        const ModalSpec review = presenter.modals.at(2);
        QCOMPARE(review.component, QUrl(QString::fromLatin1(kReviewModalComponent)));
        QVERIFY(!review.barrierDismissible);
        // Asking for the review prompt and having it end without an answer must not count as an
        // inquiry.
        QCOMPARE(inquiries, 0);
    }

    // The client as main() assembles it: the open-book flows reach these dialogs through the
    // container, and they draw in the main window.
    void inTheRunningClient()
    {
        RunningClient client;
        QVERIFY(client.start());
        QVERIFY(client.signIn());
        Container &container = client.container();
        PromptDialogs *dialogs = container.find<PromptDialogs>();
        // The cast fails both for a missing registration and for another implementation behind the
        // interface, so it proves which class the client registered.
        QVERIFY(dynamic_cast<PromptDialogsImpl *>(dialogs));

        auto pay = dialogs->showPayModal();
        // Looked up afresh at every call, because the item is destroyed when the dialog closes and
        // a kept pointer would dangle.
        const auto payModal = [&client] { return client.find(QStringLiteral("payModal")); };
        QTRY_VERIFY_WITH_TIMEOUT(payModal(), 10000);
        // Answered through the host: a start-up notice of this checkout (no voices) may lie over it.
        ModalHost &host = container.read<ModalHost>();
        for (const QVariant &entry : host.dialogs()) {
            const QVariantMap dialog = entry.toMap();
            // Matched by component and not taken from the top of the list, so only the pay prompt
            // is finished and any other dialog stays as it is.
            if (dialog.value(QStringLiteral("component")).toUrl() == QUrl(QString::fromLatin1(kPayModalComponent))) {
                QCOMPARE(dialog.value(QStringLiteral("barrierColor")).value<QColor>(),
                         QColor::fromRgba(kPayBarrierColor));
                host.finish(dialog.value(QStringLiteral("id")).toInt(), QVariant());
            }
        }
        // Waits for this one item to go and not for an empty host, since another dialog may still
        // be open.
        QTRY_VERIFY_WITH_TIMEOUT(!payModal(), 10000);
        QVERIFY(!QCoro::waitFor(std::move(pay)));
    }
};

// Creates the application and runs the slots. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPromptDialogs)
#include "tst_prompt_dialogs.moc"
