// The developer screen's viewer section: the installed-font lines, the reading-position read-out
// with no viewer window (its empty text and the caught decoding failure, the process alive), the
// member's open flow for the test episode against the fake service, and the two dialogs.

#include "design/modal/dialog_presenter.h"
#include "devtools/dev_test_data.h"
#include "devtools/viewer/viewer_test_actions.h"
#include "open_fakes.h"
#include "platform/font_list.h"
#include "ui/dialogs/prompt_modals.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::ViewerTestActions;

namespace {

struct Fixture : OpenFixture
{
    Fixture()
    {
        if (!container.find<design::DialogPresenter>())
            container.registerRef<design::DialogPresenter>(presenter);
    }
    QStringList run(const QString &label) { return awaitTask(actions.run(label)); }

    ViewerTestActions actions{container};
};

} // namespace

class TestViewerTestView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsInOrder()
    {
        QCOMPARE(ViewerTestActions::buttons(),
                 (QStringList{u"getViewer call"_s, u"postViewer call"_s, u"Print Font"_s, u"Viewer state"_s,
                              u"open episode"_s, u"open pay modal"_s, u"open agree dialog"_s}));
    }

    // "getViewer call" logs the three lists of the reply; "postViewer call" sends back exactly what
    // its own read returned, for its own book.
    void readingDataCalls()
    {
        Fixture f;
        const QString getBook = QString::fromLatin1(devtools::kDevTestViewerBookId);
        const QString postBook = QString::fromLatin1(devtools::kDevTestPostViewerBookId);
        const QJsonObject data{
            {u"book_id"_s, postBook},
            {u"bookmark"_s, QJsonArray{QJsonObject{{u"book_id"_s, postBook}, {u"location"_s, u"epubcfi(/6/4)"_s}}}},
            {u"highlight"_s, QJsonArray{}},
            {u"sync_time"_s, 1714521600}};
        const QJsonObject reply{{u"RESP_CD"_s, 200}, {u"RESP_DATA"_s, data}};
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + getBook, FakeReply::json(reply));
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + postBook, FakeReply::json(reply));
        f.service.on(FakeHost::api, "POST", u"/v3/viewer/"_s + postBook,
                     FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}, {u"RESP_DATA"_s, QJsonObject{}}}));
        const ViewerModel model = ViewerModel::fromJson(data);
        const QString bookmarks = u"["_s + QString::fromUtf8(model.bookmark->first().toJson().toText()) + u"]"_s;

        QCOMPARE(f.run(u"getViewer call"_s),
                 (QStringList{u"bookmark : "_s + bookmarks, u"highlight : []"_s, u"history : null"_s}));
        QCOMPARE(f.service.requests(FakeHost::api, u"/v3/viewer/"_s + getBook).size(), 1);

        const QStringList lines = f.run(u"postViewer call"_s);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.last().startsWith(u"postResp : "_s), qPrintable(lines.last()));
        const RecordedRequest posted = f.service.lastRequest(FakeHost::api, u"/v3/viewer/"_s + postBook);
        QCOMPARE(posted.method, QByteArray("POST"));
        QCOMPARE(QJsonDocument::fromJson(posted.body).object(), model.toJson().toObject());
    }

    // A reply without data: the three null lines, and nothing is sent back.
    void postViewerWithoutData()
    {
        Fixture f;
        const QString postBook = QString::fromLatin1(devtools::kDevTestPostViewerBookId);
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + postBook,
                     FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}}));
        QCOMPARE(
            f.run(u"postViewer call"_s),
            (QStringList{u"bookmark : null"_s, u"highlight : null"_s, u"history : null"_s, u"postViewer body null"_s}));
        for (const RecordedRequest &request : f.service.requests())
            QVERIFY(request.method != QByteArray("POST") || !request.path.contains(postBook));
    }

    // A failing call and a missing host map are caught: the error line (with the reply body of an
    // HTTP failure), and the process goes on.
    void readingDataFailuresAreCaught()
    {
        {
            Fixture f;
            const QString getBook = QString::fromLatin1(devtools::kDevTestViewerBookId);
            f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + getBook, FakeReply::text("nope", 404));
            const QStringList lines = f.run(u"getViewer call"_s);
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.first().startsWith(u"Error: "_s));
            QCOMPARE(lines.last(), u"data nope"_s);
        }
        TempAppDir appDir;
        Container bare;
        ViewerTestActions actions(bare);
        const QStringList lines = awaitTask(actions.run(u"getViewer call"_s));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"Error: no host configured"_s), qPrintable(lines.first()));
    }

    // One line: the installed fonts as a list of {"path", "name"} maps, in the lister's order.
    void printFontListsTheInstalledFonts()
    {
        Fixture f;
        const QStringList lines = f.run(u"Print Font"_s);
        QCOMPARE(lines.size(), 1);
        const QJsonArray listed = QJsonDocument::fromJson(lines.first().toUtf8()).array();
        const QList<platform::FontEntry> fonts = platform::installedFonts();
        QCOMPARE(listed.size(), fonts.size());
        for (int i = 0; i < fonts.size(); ++i) {
            QCOMPARE(listed.at(i).toObject().value(u"name"_s).toString(), fonts.at(i).name);
            QCOMPARE(listed.at(i).toObject().value(u"path"_s).toString(), fonts.at(i).path);
            QCOMPARE(listed.at(i).toObject().keys(), (QStringList{u"name"_s, u"path"_s}));
        }
        QVERIFY(f.service.requests().isEmpty());
    }

    // With no window: "test data " and nothing after it, then the decoding failure, caught and
    // logged; no viewer holder is made for the asking.
    void viewerStateWithoutWindow()
    {
        Fixture f;
        const QStringList lines = f.run(u"Viewer state"_s);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), u"test data "_s);
        QVERIFY2(lines.last().startsWith(u"onTapViewerState failed: FormatException"_s), qPrintable(lines.last()));
        QVERIFY(!f.container.find<viewer::ViewerWebViewStateNotifier>());
        // Still here, and it answers again.
        QCOMPARE(f.run(u"Viewer state"_s).first(), u"test data "_s);
    }

    // The test episode goes through the member's open flow, which asks the service about it.
    void openEpisodeRunsTheOpenFlow()
    {
        Fixture f;
        const QString episode = QString::fromLatin1(devtools::kDevTestEpisodeId);
        const QStringList lines = f.run(u"open episode"_s);
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        bool asked = false;
        for (const RecordedRequest &request : f.service.requests())
            asked = asked || request.path.contains(episode) || QString::fromUtf8(request.body).contains(episode);
        QVERIFY2(asked, qPrintable(f.calls.join(u'\n')));
    }

    // The subscription prompt as the member sees it, and the terms that only their own buttons
    // close.
    void dialogs_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("pay") << u"open pay modal"_s << ui::payModalSpec().component.fileName()
                             << ui::payModalSpec().barrierDismissible;
        QTest::newRow("agree") << u"open agree dialog"_s << u"AgreeScreen.qml"_s << false;
    }
    void dialogs()
    {
        QFETCH(QString, label);
        QFETCH(QString, component);
        QFETCH(bool, dismissible);
        Fixture f;
        const qsizetype before = f.presenter.modals.size();
        QCOMPARE(f.run(label), QStringList());
        QCOMPARE(f.presenter.modals.size(), before + 1);
        QCOMPARE(f.presenter.modals.last().component.fileName(), component);
        QCOMPARE(f.presenter.modals.last().barrierDismissible, dismissible);
    }
};

QTEST_MAIN(TestViewerTestView)
#include "tst_viewer_test_view.moc"
