// The book part of the open-book flow: the checks in their order, the notice of each refusal,
// and the book from the service's summary to its stored row and the viewer.

#include "library/download/download_info_body_state.h"
#include "library/open/open_book_flow.h"
#include "shell/router/route_notifier.h"
#include "shell/state/app_flags.h"
#include "support/open_fakes.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Setup = std::function<void(OpenFixture &)>;

// This is a whole entry of the fixture's call record: the name of the call, a space and the text.
// contains() compares entire entries, so any change to the wording breaks the tests that use it.
// The double backslash puts a literal backslash and an n into the text, not a line break.
const QString kBusyToast = QStringLiteral("overlay.toast 다운로드 중인 파일이 있습니다.\\n완료후에 다시 시도해주세요");

// The device list holds one device, D-OTHER, marked "N" as not the current one. The device the
// test runs as is therefore not registered, which is what the first check of the flow looks for.
FakeMember unregisteredMember()
{
    FakeMember member;
    member.devices
        = QJsonObject{{QStringLiteral("DELETE_LIMIT"), 3},
                      {QStringLiteral("DEVICE_COUNT"), 5},
                      {QStringLiteral("DEVICES"),
                       QJsonArray{QJsonObject{{QStringLiteral("UDID"), QStringLiteral("D-OTHER")},
                                              {QStringLiteral("CURRRENT_DEVICE_YN"), QStringLiteral("N")}}}}};
    return member;
}

// Lays the given keys over the default premium data: insert() replaces a key that exists and the
// others keep their values. memberWith({{"premium_grade", 4}}) is thus a normal member with a
// different grade.
FakeMember memberWith(const QJsonObject &premium)
{
    FakeMember member;
    for (auto it = premium.begin(); it != premium.end(); ++it)
        member.premium.insert(it.key(), it.value());
    return member;
}

// Waits until the member's premium data has been fetched, so that a flow started afterwards finds
// the plan already loaded. Tests that change the grade or is_b2b call this before they open a
// book.
void loadPremium(OpenFixture &f)
{
    awaitTask(f.container.read<shell::MemberPremiumStateNotifier>().getMemberPremium());
}

// Makes a book count as downloaded, which takes both a database row and a package file in the app
// folder. It returns nothing because QVERIFY leaves a function with a plain return.
void storeBook(OpenFixture &f, const QString &id)
{
    BookModel book(id);
    // The type has to agree with the folder and the extension used for the file below.
    book.fileTypeCode = FileTypeCode::pdf;
    f.database().saveBook(book);
    const QString file = f.appDir.filePath(QStringLiteral("books/pdf/%1.pdf").arg(id));
    // QFile does not create missing folders, so the path is made first.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The file is flushed and closed when out goes out of scope, before the flow looks for it.
    out.write(kPdfPackage);
}

// The outcome of a flow that runs while the test goes on. The result stays unset until the task
// has ended, so "not yet answered" can be told from "answered false".
struct Watched
{
    bool finished = false;
    std::optional<bool> result;
};

// Lets a test start a task without waiting for it. The parameters are taken by value because a
// coroutine keeps copies of them in its frame, while references could dangle after the first
// suspension. The shared pointer keeps the record alive for whichever side ends last.
QCoro::Task<void> watch(QCoro::Task<bool> task, std::shared_ptr<Watched> watched)
{
    watched->result = co_await std::move(task);
    // Set after the result, so whoever sees finished as true can read the result. If the task
    // throws, this line is not reached and finished stays false.
    watched->finished = true;
}

// The same for a task without a value: done turns true when the task has ended normally.
QCoro::Task<void> finish(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

// These types are used as data columns below, so each has to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(tindral::test::FakeMember)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(tindral::BookDownloadState)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

class TestOpenBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last two columns tell how far a flow got, by whether the concurrent-reading request and
    // the rights request went out. Read together, the rows fix the order of the checks: registered
    // device, mobile-only type, one-book plan, already downloaded, reading on another device,
    // rights. A row with two reasons to refuse shows just the notice of the earlier one.
    void openBook_data()
    {
        QTest::addColumn<FakeMember>("member");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("isDownloadOnly");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("asksTransaction");
        QTest::addColumn<bool>("asksRights");

        const Setup readable = [](OpenFixture &f) { f.scriptReadableBook(); };
        // The code is captured by value because the setup runs later, in openBook(), when this
        // call is long over. The summary is scripted after the readable book so that its type code
        // is the one the flow sees.
        const auto ofType = [](int code) {
            return Setup([code](OpenFixture &f) {
                f.scriptReadableBook();
                f.scriptSummary(kOpenBookId, code);
            });
        };
        // Takes a copy of the reply for the same reason: the parameter is a reference and the
        // setup outlives it.
        const auto transaction = [](const FakeReply &reply) {
            return Setup([reply](OpenFixture &f) {
                f.scriptReadableBook();
                f.scriptTransaction(kOpenBookId, reply);
            });
        };
        // An explicit false means the book is being read elsewhere. A reply that lacks the value
        // is kept apart from it and does not refuse.
        const QJsonObject statusFalse{{QStringLiteral("data"), QJsonObject{{QStringLiteral("status"), false}}}};
        const QJsonObject statusAbsent{{QStringLiteral("data"), QJsonObject{}}};

        QTest::newRow("readable book opens")
            << FakeMember() << readable << false << true << QStringList() << true << true;
        // Both refusals apply here, the missing device and the chat book. Only the device notice
        // appears, and neither request is sent.
        QTest::newRow("unregistered device comes before mobile-only")
            << unregisteredMember() << ofType(kChatBookCode) << false << false << QStringList{"deviceRegister"} << false
            << false;
        QTest::newRow("chatBook is mobile-only")
            << FakeMember() << ofType(kChatBookCode) << false << false << QStringList{"mobileOnly"} << false << false;
        QTest::newRow("objetMovieBook is mobile-only")
            << FakeMember() << ofType(kObjetMovieCode) << false << false << QStringList{"mobileOnly"} << false << false;
        // Grade 4 would earn the one-book notice, but the type is checked first.
        QTest::newRow("mobile-only whatever the plan")
            << memberWith({{QStringLiteral("premium_grade"), 4}}) << Setup([ofType](OpenFixture &f) {
                   ofType(kChatBookCode)(f);
                   loadPremium(f);
               })
            << false << false << QStringList{"mobileOnly"} << false << false;
        // The plan refuses an otherwise readable book before the service is asked about reading or
        // rights.
        QTest::newRow("one-book plan") << memberWith({{QStringLiteral("premium_grade"), 4}})
                                       << Setup([readable](OpenFixture &f) {
                                              readable(f);
                                              loadPremium(f);
                                          })
                                       << false << false << QStringList{"oneBookPlan"} << false << false;
        // With the download-only flag and a stored book, the next check would answer
        // "alreadyDownloaded"; the plan notice shows that the plan is looked at before the
        // storage.
        QTest::newRow("one-book plan also for a stored book")
            << memberWith({{QStringLiteral("premium_grade"), 4}}) << Setup([readable](OpenFixture &f) {
                   readable(f);
                   loadPremium(f);
                   storeBook(f, kOpenBookId);
               })
            << true << false << QStringList{"oneBookPlan"} << false << false;
        // The premium data is loaded here as well, so it is the grade 4 that refuses and not
        // merely having a plan loaded.
        QTest::newRow("other grade goes on")
            << memberWith({{QStringLiteral("premium_grade"), 3}}) << Setup([readable](OpenFixture &f) {
                   readable(f);
                   loadPremium(f);
               })
            << false << true << QStringList() << true << true;
        // There is nothing left to download, so the flow answers false with a notice, although the
        // book is there.
        QTest::newRow("download-only of a stored book") << FakeMember() << Setup([readable](OpenFixture &f) {
            readable(f);
            storeBook(f, kOpenBookId);
        }) << true << false << QStringList{"alreadyDownloaded"}
                                                        << false << false;
        // Without the download-only flag, being stored is no reason to stop. The book still passes
        // through the concurrent-reading and rights requests before it opens.
        QTest::newRow("opening a stored book has no notice") << FakeMember() << Setup([readable](OpenFixture &f) {
            readable(f);
            storeBook(f, kOpenBookId);
        }) << false << true << QStringList() << true << true;
        // The refusal comes between the two requests: the first was sent, the second is not.
        QTest::newRow("read on another device") << FakeMember() << transaction(FakeReply::json(statusFalse)) << false
                                                << false << QStringList{"concurrentReading"} << true << false;
        // This row and the next two let the flow go on when the check gives no clear answer: no
        // status, no data, or a failed request.
        QTest::newRow("concurrent status absent goes on") << FakeMember() << transaction(FakeReply::json(statusAbsent))
                                                          << false << true << QStringList() << true << true;
        QTest::newRow("concurrent reply without data goes on")
            << FakeMember() << transaction(FakeReply::json(QJsonObject{})) << false << true << QStringList() << true
            << true;
        QTest::newRow("concurrent check failing goes on")
            << FakeMember() << transaction(FakeReply::empty(500)) << false << true << QStringList() << true << true;
    }
    void openBook()
    {
        QFETCH(FakeMember, member);
        QFETCH(Setup, setup);
        QFETCH(bool, isDownloadOnly);
        QFETCH(bool, expected);
        QFETCH(QStringList, shown);
        QFETCH(bool, asksTransaction);
        QFETCH(bool, asksRights);
        // The member is handed over at construction and the setup follows, so the scripted replies
        // are in place before the flow starts.
        OpenFixture f(member);
        setup(f);

        const bool result = awaitTask(
            f.flow->openBookBySeq(kOpenBookId, {.isDownloadOnly = isDownloadOnly, .location = kOpenLocation}));

        QCOMPARE(result, expected);
        // The whole list is compared, so a second notice after the expected one fails the row too.
        QCOMPARE(f.dialogs.shown, shown);
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/transaction/book/101/")) > 0, asksTransaction);
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/library/bookread/")) > 0, asksRights);
        // Holds for both outcomes: a refused flow has to take its overlays down just like one that
        // opened the book.
        QVERIFY(f.overlays.nothingShown());
        // The recorded call holds the id and the location, so this also shows that the location
        // reaches the viewer unchanged.
        if (expected && !isDownloadOnly)
            QVERIFY(f.calls.contains(QStringLiteral("viewer.openBook 101 ") + kOpenLocation));
    }

    // The summary, the checks, the package, the stored row and the viewer, for the flow's host.
    void openBookBySeqEndToEnd()
    {
        OpenFixture f;
        f.scriptReadableBook();

        QVERIFY(awaitTask(f.flow->openBookBySeq(kOpenBookId, {.isDownloadOnly = false, .location = kOpenLocation})));

        const std::optional<BookModel> row = f.database().getBook(kOpenBookId);
        // A failure here leaves the test before the empty optional is read below.
        QVERIFY(row.has_value());
        QCOMPARE(row->fileTypeCode, FileTypeCode::pdf);
        QCOMPARE(f.viewer.hosts.size(), 1);
        // The viewer keeps its host as a weak pointer, so lock() is needed to compare it with the
        // flow. It must be this very flow object, seen through its host interface.
        QCOMPARE(f.viewer.hosts.first().lock(), std::static_pointer_cast<OpenBookHost>(f.flow));
        QVERIFY(f.calls.contains(QStringLiteral("viewer.openBook 101 ") + kOpenLocation));
        const RecordedRequest rights = f.service.lastRequest(FakeHost::apis, QStringLiteral("/v3/library/bookread/"));
        // Opening a book asks the service to renew the time of last reading along with the rights
        // check.
        QCOMPARE(rights.queryValue(QStringLiteral("is_update_read_at")), QStringLiteral("true"));
        QCOMPARE(QJsonDocument::fromJson(rights.body).object(),
                 (QJsonObject{{"books", QJsonArray{kOpenBookId}}, {"certificate", "Y"}}));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    // A seq the service does not know, or one that is no single path segment: false, no notice.
    void unknownSeqAnswersFalseSilently_data()
    {
        QTest::addColumn<QString>("seq");
        QTest::addColumn<QString>("sentPath");
        QTest::newRow("unknown") << QStringLiteral("999") << QStringLiteral("/v3/content/summary/book/999/");
        // Left unescaped, this seq would resolve to the summary of "x". As one segment it goes out
        // with both slashes as %2F.
        QTest::newRow("slash stays in its segment")
            << QStringLiteral("1/../x") << QStringLiteral("/v3/content/summary/book/1%2F..%2Fx/");
    }
    void unknownSeqAnswersFalseSilently()
    {
        QFETCH(QString, seq);
        QFETCH(QString, sentPath);
        OpenFixture f;

        QVERIFY(!awaitTask(f.flow->openBookBySeq(seq)));

        // Exactly one request: the failed summary is not asked for again, and the path is the
        // escaped one.
        QCOMPARE(f.requestsTo(FakeHost::apis, sentPath), 1);
        QVERIFY(f.dialogs.shown.isEmpty());
        // filter() finds any toast whatever its text, so this covers more than the busy toast.
        QVERIFY(f.calls.filter(QStringLiteral("overlay.toast")).isEmpty());
    }

    // A running download refuses every book with the toast and leaves the queue alone; a queue of
    // finished items is emptied before any check, also when a later check refuses the book.
    void queueBeforeTheChecks_data()
    {
        // The held state belongs to another book already in the queue. Where it counts as running,
        // the flow stops at once and no notice follows. Where it does not, the flow goes on to the
        // checks, and the mobile-only notice proves that it got there.
        QTest::addColumn<BookDownloadState>("held");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("downloading") << BookDownloadState::downloading << false << QStringList();
        QTest::newRow("waiting") << BookDownloadState::waiting << false << QStringList();
        // A paused item counts as finished for this purpose: it is removed like a failed or done
        // one.
        QTest::newRow("paused") << BookDownloadState::pause << true << QStringList{"mobileOnly"};
        QTest::newRow("failed") << BookDownloadState::error << true << QStringList{"mobileOnly"};
        QTest::newRow("done") << BookDownloadState::done << true << QStringList{"mobileOnly"};
    }
    void queueBeforeTheChecks()
    {
        QFETCH(BookDownloadState, held);
        QFETCH(bool, emptied);
        QFETCH(QStringList, shown);
        OpenFixture f;
        // The queued book is 555 and the opened one is 101, so the refusal does not depend on
        // asking for the same book twice.
        f.queueBook(QStringLiteral("555"), held);
        auto book = std::make_shared<BookModel>(kOpenBookId);
        // A chat book is refused by a check that needs no request, so all five rows answer false
        // and differ only in how they get there.
        book->fileTypeCode = FileTypeCode::chatBook;

        QVERIFY(!awaitTask(f.flow->openBook(book)));

        QCOMPARE(f.queue().state().empty(), emptied);
        QCOMPARE(f.dialogs.shown, shown);
        // The toast and the emptied queue exclude each other: a row has one or the other.
        QCOMPARE(f.calls.contains(kBusyToast), !emptied);
        // A running download is noticed before anything is asked of the service.
        if (!emptied)
            QVERIFY(f.service.requests().isEmpty());
    }

    // Offline the concurrent-reading request is skipped and the rights count as readable: the
    // download takes over (it opens only what is stored).
    void offline_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored book opens") << true;
        QTest::newRow("book not stored") << false;
    }
    void offline()
    {
        QFETCH(bool, stored);
        OpenFixture f;
        if (stored)
            storeBook(f, kOpenBookId);
        // The book is stored first and the network goes away afterwards; the record is then
        // cleared so that the empty list checked below speaks of this open alone.
        f.goOffline();
        f.service.clearRequests();
        auto book = std::make_shared<BookModel>(kOpenBookId);
        book->fileTypeCode = FileTypeCode::pdf;

        // Offline the answer is false in both rows, even when the viewer does open the stored
        // book. The return value alone does not tell the two apart.
        QVERIFY(!awaitTask(f.flow->openBook(book)));

        QVERIFY(f.service.requests().isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
        // No location is passed, so the recorded entry ends right after the space. Since
        // contains() compares whole entries, that trailing space has to stay.
        QCOMPARE(f.calls.contains(QStringLiteral("viewer.openBook 101 ")), stored);
    }

    // Every refusal code of the rights check, with the exact notice the member reads.
    void refusals_data()
    {
        // The texts are compared character by character, and a \n in them is a real line break in
        // the notice.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString limited = QStringLiteral("도서 이용 제한");
        // The code with and without the minus sign leads to the same notice.
        QTest::newRow("01") << "01" << limited << "정기구독 회원 전용입니다";
        QTest::newRow("-01") << "-01" << limited << "정기구독 회원 전용입니다";
        QTest::newRow("-02") << "-02" << limited << "종이책 정기구독 회원 전용입니다";
        QTest::newRow("-03") << "-03" << limited << "종이책 전용도서를 열람할 수 없습니다";
        QTest::newRow("-40") << "-40" << limited << "서비스를 하지 않는 책입니다";
        // The one code here with the download title in place of the restriction title.
        QTest::newRow("-41") << "-41" << QStringLiteral("다운로드 안내") << "전자책을 제공하지 않는 책입니다";
        QTest::newRow("-42") << "-42" << limited << "기업 전용 책입니다";
        QTest::newRow("-45") << "-45" << limited
                             << "기업회원으로 이용하시는 경우, 출판사의\n요청으로 해당 콘텐츠 열람이 제한됩니다";
        QTest::newRow("-46") << "-46" << limited
                             << "보유하신 이용권으로는 이벤트 지정 도서만 이용이 가능합니다\n정기 구독을 통해 모든 "
                                "도서를 무제한으로 열람하세요";
        QTest::newRow("-99") << "-99" << limited << "일시적인 오류가 발생했습니다";
        // A code without an entry of its own still gets a notice, with a general text, instead of
        // being let through.
        QTest::newRow("-77 not in the map") << "-77" << limited << "이 책은 출판사의 요청으로 서비스가 종료 되었습니다";
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, message);
        OpenFixture f;
        f.scriptReadableBook();
        // Scripted after the readable book, so that this code replaces the readable answer.
        f.scriptRights({rightsJson(kOpenBookId, code)});

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        // The flow may answer false before its notice is up, so the test waits for it. Once the
        // count is 1, first() has something to return.
        QTRY_COMPARE_WITH_TIMEOUT(f.presenter.textModals.size(), 1, 10000);
        const design::TextModalSpec shown = f.presenter.textModals.first();
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.subtitle, message);
        QCOMPARE(shown.type, design::ModalType::primaryOneButton);
        // An unset title becomes an empty text here, so it shows as a plain mismatch.
        QCOMPARE(shown.confirmButtonTitle.value_or(QString()), QStringLiteral("확인"));
        QVERIFY(shown.barrierDismissible);
        // Each refusal is also reported once, as the book id, a sentence that ends in the member's
        // message, and the raw code. The full list is compared, so a second report would fail the
        // test.
        QCOMPARE(f.crashLog.reports,
                 (QList<QStringList>{{kOpenBookId,
                                      QStringLiteral("[checkOrder] Code is not 00. This book is not "
                                                     "readable : ")
                                          + message,
                                      code}}));
        // The refusal has to come before the download link is asked for.
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/download/101/")), 0);
    }

    // Adult refusals: a business member is told the content is restricted, anyone else is asked
    // to verify their age, which opens the verification page in the browser.
    void adultRefusals_data()
    {
        // Both adult codes behave alike; what decides between the two notices is whether the
        // member belongs to a business.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isB2b");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("title");
        QTest::newRow("-43 member") << "-43" << false << "adultVerification"
                                    << "성인인증 안내";
        QTest::newRow("-44 member") << "-44" << false << "adultVerification"
                                    << "성인인증 안내";
        QTest::newRow("-43 business") << "-43" << true << "businessRestriction"
                                      << "콘텐츠 이용 제한";
        QTest::newRow("-44 business") << "-44" << true << "businessRestriction"
                                      << "콘텐츠 이용 제한";
    }
    void adultRefusals()
    {
        QFETCH(QString, code);
        QFETCH(bool, isB2b);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        OpenFixture f(memberWith({{QStringLiteral("is_b2b"), isB2b}}));
        // is_b2b is part of the premium data, so it has to be loaded before the flow picks the
        // notice.
        loadPremium(f);
        f.scriptReadableBook();
        f.scriptRights({rightsJson(kOpenBookId, code)});
        // Every row answers with the confirm button. For a business member this must still not
        // lead to the browser, which the check on the recorded calls below relies on.
        f.presenter.textAnswers = {design::ModalResult::confirmed};

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        QCOMPARE(f.dialogs.shown, QStringList{shown});
        QCOMPARE(f.presenter.textModals.first().title, title);
        // The address is built from the fixture's own web host, so the test does not depend on a
        // fixed one.
        const QString browser = QStringLiteral("browser ") + f.web() + "/v3/certification?type=adult&code=01";
        QCOMPARE(f.calls.contains(browser), !isB2b);
        if (!isB2b) {
            const design::TextModalSpec asked = f.presenter.textModals.first();
            QCOMPARE(asked.subtitle, QStringLiteral("이 도서는 성인만 이용가능한 콘텐츠입니다.\n19세 이상이신가요?"));
            QCOMPARE(asked.type, design::ModalType::primaryTwoButton);
            QCOMPARE(asked.confirmButtonTitle, QStringLiteral("네, 성인입니다."));
            QCOMPARE(asked.cancelButtonTitle, QStringLiteral("아니오"));
        }
    }

    // Only web addresses leave for the browser, whatever the configured web host says.
    void browserOnlyForWebAddresses_data()
    {
        // The host is put in front of a fixed path, so the scheme of the finished address is
        // whatever the configuration begins with.
        QTest::addColumn<QString>("webHost");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://web.example" << true;
        QTest::newRow("file") << "file:///etc" << false;
        QTest::newRow("script") << "javascript:alert(1)//" << false;
    }
    void browserOnlyForWebAddresses()
    {
        QFETCH(QString, webHost);
        QFETCH(bool, opened);
        OpenFixture f;
        f.container.read<FlavorConfig>().configure(envnames::production, {{hostkeys::webHost, webHost}});
        // The question is confirmed in each row, so the address alone decides whether the browser
        // opens.
        f.presenter.textAnswers = {design::ModalResult::confirmed};

        awaitTask(f.flow->showRestrictedContentDialog());

        // The notice appears even when its address will not be opened.
        QCOMPARE(f.dialogs.shown, QStringList{"adultVerification"});
        // All browser calls are compared, so the refused rows demand that there is none, not just
        // none with this address.
        QCOMPARE(f.calls.filter(QStringLiteral("browser")),
                 opened ? QStringList{"browser " + webHost + "/v3/certification?type=adult&code=01"} : QStringList());
    }

    // "-50" and "-51" go to the failure handling: the queue is emptied and the certification
    // notices come after the flow has answered.
    void certificationRefusals_data()
    {
        // Where the member is led after confirming these notices is tested with handleOpenError()
        // below; here it matters that a rights code finds its way to that handling.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("-50") << "-50"
                             << "emailCertification";
        QTest::newRow("-51") << "-51"
                             << "suspendedSubscription";
    }
    void certificationRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        OpenFixture f;
        f.scriptReadableBook();
        f.scriptRights({rightsJson(kOpenBookId, code)});

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        // The flow's false can arrive before the notice, so the list is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.shown, QStringList{shown}, 10000);
    }

    // A rights refresh that fails ends the flow with false, not with the error; the loading
    // overlay is down and the failure reaches the member as an unknown code.
    void failedRightsRefreshAnswersFalse_data()
    {
        // On the developer network the same failure also shows a text overlay, which has to go
        // away again by itself.
        QTest::addColumn<bool>("devNetwork");
        QTest::newRow("member network") << false;
        QTest::newRow("developer network") << true;
    }
    void failedRightsRefreshAnswersFalse()
    {
        QFETCH(bool, devNetwork);
        OpenFixture f;
        f.scriptReadableBook();
        // Only the rights request fails; the summary and the concurrent-reading check before it
        // succeed, so the flow really reaches the refresh.
        f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"), FakeReply::empty(500));
        if (devNetwork)
            f.prefs->setDevNetwork();
        // The panel is opened beforehand so that its closing by the failure handling can be seen.
        f.container.read<DownloadInfoBodyOpenState>().setValue(true);

        // Starts as true, so the false checked below must have come from the flow.
        bool result = true;
        try {
            result = awaitTask(f.flow->openBookBySeq(kOpenBookId));
        } catch (const std::exception &e) {
            // An exception that escapes is reported with its text.
            QFAIL(qPrintable(QStringLiteral("the failure escaped: ") + QString::fromUtf8(e.what())));
        }

        QVERIFY(!result);
        // Shows that the loading overlay was really put up. Without this, finding nothing shown at
        // the end would prove little.
        QVERIFY(f.calls.contains(QStringLiteral("overlay.loading")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.container.read<DownloadInfoBodyOpenState>().value(), 10000);
        QVERIFY(f.dialogs.shown.isEmpty());
        if (devNetwork) {
            // Counts overlays put up so far: the loading one and the developer one. The clock is
            // moved only after the second is up, since time that passes earlier would not count
            // towards its two seconds.
            QTRY_COMPARE_WITH_TIMEOUT(f.overlays.shown, 2, 10000);
            QVERIFY(!f.overlays.nothingShown());
            // The overlay waits on the fixture's clock, which moves when the test advances it.
            // Without this step the wait below would run into its timeout.
            f.clock.advance(std::chrono::milliseconds(OpenBookFlow::kDeveloperOverlayTime));
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.overlays.nothingShown(), 10000);
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/download/101/")), 0);
    }

    // Two screens start a flow at once (the rail's last-read book and a page message): the second
    // gets the busy toast instead of a second download beside the first.
    void oneOpenFlowAtATime()
    {
        OpenFixture f;
        f.scriptReadableBook();
        f.scriptReadableBook(QStringLiteral("202"));
        QObject secondHost;
        // The second flow has a host object of its own but comes from the same container, so the
        // two can know of each other only through what they share there.
        const auto second = OpenBookFlow::create(f.container, &secondHost);

        // The first flow is held while its rights check is on screen.
        f.overlays.hold = {QStringLiteral("overlay.loading")};
        f.overlays.wait = [&f] { return f.clock.wait(1s); };
        auto first = std::make_shared<Watched>();
        QCoro::Task<void> running = watch(f.flow->openBookBySeq(kOpenBookId), first);
        // One waiter on the clock means the first flow has reached the held overlay. Starting the
        // second earlier would leave the order to chance.
        QTRY_COMPARE_WITH_TIMEOUT(f.clock.waiting(), 1, 10000);
        // The first flow is already waiting, so clearing the hold does not release it; it keeps
        // later overlays from stopping too.
        f.overlays.hold.clear();
        auto book = std::make_shared<BookModel>(QStringLiteral("202"));
        book->fileTypeCode = FileTypeCode::pdf;

        QVERIFY(!awaitTask(second->openBook(book)));

        QVERIFY(f.calls.contains(kBusyToast));
        // Releases the first flow, which then has to run to its normal end in spite of the refused
        // second one.
        f.clock.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 10000);
        QCOMPARE(first->result, true);
        // Checked after the first flow has ended: the refused book was dropped, not kept back to
        // be downloaded later.
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/viewer/download/202/")), 0);
        // Once the first has ended, the second screen may open its book.
        QVERIFY(awaitTask(second->openBook(book)));
    }

    // A transfer that drops on every try: false, the queue emptied, and off the developer network
    // nothing shown.
    void droppedTransferEndsQuietly()
    {
        OpenFixture f;
        f.scriptReadableBook();
        StreamOptions cut;
        // Each transfer breaks off after four bytes. The reply stays in place, so further tries
        // meet the same break.
        cut.cutAfterBytes = 4;
        f.service.on(FakeHost::install, "GET", QStringLiteral("/packages/101.pdf"),
                     FakeReply::stream(kPdfPackage, cut));
        f.container.read<DownloadInfoBodyOpenState>().setValue(true);

        QVERIFY(!awaitTask(f.flow->openBookBySeq(kOpenBookId)));

        // The failure handling may still be running when the flow answers, so the test waits for
        // the closed panel before it looks at the queue and the notices.
        QTRY_VERIFY_WITH_TIMEOUT(!f.container.read<DownloadInfoBodyOpenState>().value(), 10000);
        QVERIFY(f.queue().state().empty());
        QVERIFY(f.dialogs.shown.isEmpty());
        // A broken transfer must not leave a row, or the book would count as stored later on.
        QVERIFY(!f.database().getBook(kOpenBookId).has_value());
        QVERIFY(f.overlays.nothingShown());
    }

    // What each failure code leads to; every one first empties the queue and closes the panel.
    void handleOpenError_data()
    {
        // The answer column is the button the member presses, so a code with a follow-up has a row
        // for each choice or at least for confirming. WEB in the expected call stands for the
        // fixture's web host, which is filled in when the row runs.
        QTest::addColumn<QString>("code");
        QTest::addColumn<design::ModalResult>("answer");
        QTest::addColumn<bool>("devNetwork");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("then"); // a call that follows the notice, or ""

        using R = design::ModalResult;
        QTest::newRow("-50 confirmed") << "-50" << R::confirmed << false << QStringList{"emailCertification"}
                                       << "webview.openPage WEB/v3/emailCert";
        QTest::newRow("-50 dismissed") << "-50" << R::dismissed << false << QStringList{"emailCertification"} << "";
        // This follow-up is a route inside the app, not a web page, so it is checked against the
        // router's location.
        QTest::newRow("-51 confirmed") << "-51" << R::confirmed << false << QStringList{"suspendedSubscription"}
                                       << "route /b2bEmail";
        QTest::newRow("-51 dismissed") << "-51" << R::dismissed << false << QStringList{"suspendedSubscription"} << "";
        for (const char *code : {"403-1", "4056", "4057"}) {
            QTest::addRow("%s", code) << code << R::confirmed << false << QStringList{"downloadLimitVerification"}
                                      << "webview.openPage WEB/v3/consent";
        }
        // Confirming is scripted here too, but these notices have no follow-up.
        for (const char *code : {"403-2", "4055"})
            QTest::addRow("%s", code) << code << R::confirmed << false << QStringList{"downloadLimit"} << "";
        QTest::newRow("4001") << "4001" << R::confirmed << false << QStringList{"downloadError"} << "";
        // Codes with no notice of their own. "403" and "40012" lie close to "403-1" and "4001" and
        // show that a code is compared as a whole, not by its beginning. Off the developer network
        // they pass silently; on it the error and the stack appear as text, "E" and "S" on two
        // lines.
        for (const char *code : {"200", "403", "40012", "x"}) {
            QTest::addRow("%s", code) << code << R::confirmed << false << QStringList() << "";
            QTest::addRow("%s dev", code) << code << R::confirmed << true << QStringList() << "overlay.text E\nS";
        }
    }
    void handleOpenError()
    {
        QFETCH(QString, code);
        QFETCH(design::ModalResult, answer);
        QFETCH(bool, devNetwork);
        QFETCH(QStringList, shown);
        QFETCH(QString, then);
        OpenFixture f;
        if (devNetwork)
            f.prefs->setDevNetwork();
        shell::RouteNotifier &routes = f.container.read<shell::RouteNotifier>();
        f.container.read<shell::InitializationState>().setValue(true);
        f.container.read<shell::LoginState>().setValue(true);
        // Starts from a location other than /b2bEmail, so that finding the router there later can
        // only be the work of the handling.
        routes.router()->go(QStringLiteral("/main_webview"));
        // A queued item and an open panel give the handling something to clear, whichever code
        // comes in.
        f.queueBook(QStringLiteral("555"), BookDownloadState::pause);
        f.container.read<DownloadInfoBodyOpenState>().setValue(true);
        f.presenter.textAnswers = {answer};

        auto done = std::make_shared<bool>(false);
        // Not awaited directly, because in the developer rows the handling stays on its overlay
        // until the test moves the clock, and the test would never get to do that.
        QCoro::Task<void> handling
            = finish(f.flow->handleOpenError(code,
                                             {.message = QStringLiteral("message : M / stack : S"),
                                              .error = QStringLiteral("E"),
                                              .stack = QStringLiteral("S")}),
                     done);
        // Goes on when the handling has ended or when something waits on the clock, which is the
        // developer overlay.
        QTRY_VERIFY_WITH_TIMEOUT(*done || f.clock.waiting() > 0, 10000);

        QVERIFY(f.queue().state().empty());
        QVERIFY(!f.container.read<DownloadInfoBodyOpenState>().value());
        QCOMPARE(f.dialogs.shown, shown);
        const QStringList pages = f.calls.filter(QStringLiteral("webview.openPage"));
        const QStringList texts = f.calls.filter(QStringLiteral("overlay.text"));
        const bool routed = routes.router()->location() == QLatin1String("/b2bEmail");
        QString expectedThen = then;
        // After this, "WEB/v3/consent" reads as the full address that the recorded call contains.
        expectedThen.replace(QStringLiteral("WEB"), f.web());
        // This and the next two checks cover all three kinds of follow-up in each row. An empty
        // expectation therefore demands no page, no text and no change of route.
        QCOMPARE(pages, expectedThen.startsWith(QLatin1String("webview")) ? QStringList{expectedThen} : QStringList());
        QCOMPARE(texts, expectedThen.startsWith(QLatin1String("overlay")) ? QStringList{expectedThen} : QStringList());
        QCOMPARE(routed, expectedThen == QLatin1String("route /b2bEmail"));
        if (shown == QStringList{"downloadError"}) {
            // The notice joins the caller's message and a fixed line of advice with a line break.
            // The bare error "E" does not appear by itself.
            QCOMPARE(f.dialogs.notices.first().message,
                     QStringLiteral("message : M / stack : S\n문제가 지속되면 잠시 후 다시 시도해주세요."));
            QCOMPARE(f.dialogs.notices.first().title, QStringLiteral("다운로드 안내"));
        }
        if (!texts.isEmpty()) {
            // The developer overlay stays its two seconds on the flows' clock, then goes.
            QVERIFY(!f.overlays.nothingShown());
            // Moves the clock by exactly the flow's own constant, so the test keeps working if the
            // time is changed.
            f.clock.advance(std::chrono::milliseconds(OpenBookFlow::kDeveloperOverlayTime));
            QTRY_VERIFY_WITH_TIMEOUT(f.overlays.nothingShown(), 10000);
        }
        // The handling has to end in every row, also after the overlay; a task left hanging would
        // show up here.
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
    }
};

QTEST_MAIN(TestOpenBook)
#include "tst_open_book.moc"
