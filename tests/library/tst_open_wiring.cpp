// The open-book flows as the running client reaches them. The main window puts in its prompt
// dialogs; here the library's text stand-in shows every notice on a scripted modal host.

#include "design/modal/dialog_presenter.h"
#include "library/download/download_info_body_state.h"
#include "library/library_registration.h"
#include "library/open/book_permission_checker.h"
#include "library/open/dialog_prompt_dialogs.h"
#include "library/open/open_book_flow.h"
#include "support/open_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

Q_DECLARE_METATYPE(tindral::design::ModalResult)

class TestOpenWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A refusal reaches the modal host as the text dialog of its catalogue entry.
    void noticesReachTheModalHost()
    {
        OpenFixture f({}, false);
        registerLibrary(f.container);
        f.container.put<PromptDialogs>(std::make_unique<DialogPromptDialogs>(f.container));
        f.container.registerRef<design::DialogPresenter>(f.presenter);
        f.scriptReadableBook();
        f.scriptSummary(kOpenBookId, kChatBookCode);

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        QTRY_COMPARE_WITH_TIMEOUT(f.presenter.textModals.size(), 1, 10000);
        const design::TextModalSpec shown = f.presenter.textModals.first();
        QCOMPARE(shown.title, QStringLiteral("이용 안내"));
        QCOMPARE(shown.subtitle,
                 QStringLiteral("이 도서는 모바일 앱 전용 도서입니다.\n내서재에 도서가 담겼습니다.\n"
                                "앱에서 편하게 이어서 읽어보세요."));
        QCOMPARE(shown.type, design::ModalType::primaryOneButton);
        QCOMPARE(shown.confirmButtonTitle, QStringLiteral("확인"));
        QVERIFY(shown.barrierDismissible);
    }

    // The device prompt: "내 기기 관리 >" leads to the device page in the main web view.
    void deviceRegisterLeadsToTheDevicePage_data()
    {
        QTest::addColumn<design::ModalResult>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("manage") << design::ModalResult::confirmed << true;
        QTest::newRow("close") << design::ModalResult::cancelled << false;
    }
    void deviceRegisterLeadsToTheDevicePage()
    {
        QFETCH(design::ModalResult, answer);
        QFETCH(bool, opened);
        FakeMember member;
        member.devices = QJsonObject{{QStringLiteral("DEVICE_COUNT"), 5}, {QStringLiteral("DEVICES"), QJsonArray{}}};
        OpenFixture f(member, false);
        registerLibrary(f.container);
        f.container.put<PromptDialogs>(std::make_unique<DialogPromptDialogs>(f.container));
        f.container.registerRef<design::DialogPresenter>(f.presenter);
        f.scriptReadableBook();
        f.presenter.textAnswers = {answer};

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        QCOMPARE(f.presenter.textModals.size(), 1);
        QCOMPARE(f.presenter.textModals.first().title, QStringLiteral("등록되지 않은 기기입니다."));
        QCOMPARE(f.presenter.textModals.first().confirmButtonTitle, QStringLiteral("내 기기 관리 >"));
        QCOMPARE(f.calls.contains(QStringLiteral("webview.openPage ") + f.web() + "/v3/device"), opened);
    }

    // What the screens and the download panel read through the container.
    void statesThroughTheContainer()
    {
        OpenFixture f({}, false);
        registerLibrary(f.container);
        // The dialogs are views: the main window's registration puts them in.
        QVERIFY(f.container.find<PromptDialogs>() == nullptr);
        DownloadInfoBodyOpenState &body = f.container.read<DownloadInfoBodyOpenState>();
        QSignalSpy changed(&body, &DownloadInfoBodyOpenState::changed);
        body.setValue(true);
        body.setValue(true);
        QCOMPARE(changed.size(), 1);
        f.scriptRights({rightsJson(kOpenBookId, QStringLiteral("00"))});
        QVERIFY(awaitTask(f.container.read<BookPermissionChecker>().checkOrder({BookModel(kOpenBookId)})).isReadable);
    }
};

QTEST_MAIN(TestOpenWiring)
#include "tst_open_wiring.moc"
