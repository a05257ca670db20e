// The developer screen's three story sections on the member's real open flows against the fake
// service: each section's ids in order, a tap on an episode id checks that episode with the
// service and a tap on a story book id asks for that book's episodes; whatever the flows meet,
// the tap ends and the process goes on.

#include "devtools/dev_test_data.h"
#include "devtools/story/story_test_actions.h"
#include "support/fake_devtools.h"
#include "support/open_fakes.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::StoryTestActions;

Q_DECLARE_METATYPE(tindral::devtools::StoryTestActions::Kind)

namespace {

QStringList pathsNaming(const FakeService &service, const QString &id)
{
    QStringList paths;
    for (const RecordedRequest &request : service.requests()) {
        if (request.path.contains(id) || QString::fromUtf8(request.body).contains(id))
            paths.append(request.path);
    }
    return paths;
}

} // namespace

class TestStoryViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idsInOrder()
    {
        QCOMPARE(StoryTestActions::idsOf(StoryTestActions::Kind::Story).size(), 15);
        QCOMPARE(StoryTestActions::idsOf(StoryTestActions::Kind::StoryAudio).size(), 3);
        QCOMPARE(StoryTestActions::idsOf(StoryTestActions::Kind::StoryBook).size(), 11);
        QCOMPARE(StoryTestActions::idsOf(StoryTestActions::Kind::Story).first(),
                 QString::fromLatin1(devtools::kStoryEpisodeIds.front()));
        for (const auto kind :
             {StoryTestActions::Kind::Story, StoryTestActions::Kind::StoryAudio, StoryTestActions::Kind::StoryBook}) {
            for (const QString &id : StoryTestActions::idsOf(kind))
                QVERIFY2(id.size() == 16 && QByteArray::fromHex(id.toLatin1()).size() == 8, qPrintable(id));
        }
    }

    // A tap reaches the service for that id through the open flow, and ends.
    void tapRunsTheFlow_data()
    {
        QTest::addColumn<StoryTestActions::Kind>("kind");
        QTest::newRow("story episode") << StoryTestActions::Kind::Story;
        QTest::newRow("audio story episode") << StoryTestActions::Kind::StoryAudio;
        QTest::newRow("story book") << StoryTestActions::Kind::StoryBook;
    }
    void tapRunsTheFlow()
    {
        QFETCH(StoryTestActions::Kind, kind);
        OpenFixture f;
        StoryTestActions actions(f.container, kind);
        const QString id = actions.ids().last();
        const QStringList lines = awaitTask(actions.run(id));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        QVERIFY2(!pathsNaming(f.service, id).isEmpty(), qPrintable(f.calls.join(u'\n')));
    }

    // Against the fake of the local run, an episode button's episode downloads and opens in the
    // viewer.
    void localRunOpensTheEpisodes_data()
    {
        QTest::addColumn<StoryTestActions::Kind>("kind");
        QTest::newRow("story episode") << StoryTestActions::Kind::Story;
        QTest::newRow("audio story episode") << StoryTestActions::Kind::StoryAudio;
    }
    void localRunOpensTheEpisodes()
    {
        QFETCH(StoryTestActions::Kind, kind);
        OpenFixture f;
        QJsonObject hosts;
        answerDevtools(f.service, hosts);
        // As the local run's books answer it: the download adds the book to the library first.
        f.service.on(FakeHost::apis, "POST", u"/v3/library/books/"_s,
                     FakeReply::json(QJsonObject{{u"books"_s, QJsonArray{}}}));
        StoryTestActions actions(f.container, kind);
        for (const QString &id : {actions.ids().first(), actions.ids().last()}) {
            const QStringList lines = awaitTask(actions.run(id));
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
            QTRY_VERIFY2_WITH_TIMEOUT(f.calls.join(u'\n').contains(u"viewer.openEpisode "_s + id),
                                      qPrintable(f.calls.join(u'\n')), 10000);
        }
        QCOMPARE(f.service.requests(FakeHost::install, QLatin1String(kDevEpisodePackagePath)).size(), 2);
    }
};

QTEST_MAIN(TestStoryViews)
#include "tst_story_views.moc"
