// The holder's bookmarks, highlights and reading positions of episodes.

#include "holder_fixture.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// Both builders below put their models under this episode, while "e2" plays the other episode
// whose rows must stay out of the way. Several SQL strings spell 'e1' by hand, so a new value here
// has to be carried over to them.
const QString kEpisode = u"e1"_s;

// The times 900 and 1000 are far from 1714521600, so a stored row shows at once whether a time
// came from the model or was renewed by the holder. Passing nullopt for deleteYn gives a model
// that says nothing about removal.
EpisodeBookmarkModel bookmarkAt(const QString &location, std::optional<bool> deleteYn = false)
{
    return {.episodeUuid = kEpisode,
            .location = location,
            .preview = u"안개 낀 부두에서"_s,
            .chapter = u"1화"_s,
            .syncTime = 900,
            .deleteYn = deleteYn,
            .updatedAt = 1000,
            .isPushed = false};
}

// The counterpart of bookmarkAt, with the same times and an unsent flag, so tests can expect the
// same numbers from both tables.
EpisodeHighlightModel highlightAt(const QString &location)
{
    return {.episodeUuid = kEpisode,
            .preview = u"종이배를 접는"_s,
            .deleteYn = false,
            .memo = u"메모"_s,
            .syncTime = 900,
            .color = u"yellow"_s,
            .location = location,
            .updatedAt = 1000,
            .isPushed = false};
}

// Works for bookmarks and highlights alike, since both have an optional location. It is
// dereferenced unchecked, so every item needs one.
template<class List>
QStringList locations(const List &list)
{
    QStringList out;
    for (const auto &item : list)
        out << *item.location;
    return out;
}

} // namespace

// Bookmarks and highlights sit in separate tables but share many rules, so several tests run once
// per table with its name as test data. Where the two differ, the expected values say so.
class TestDatabaseEpisodeAnnotations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("expected");

        // An updated_at of 0 counts as a date and NULL does not, so "a" stays and "d" drops out of
        // both plain reads. The unpushed reads ignore date and removal: they leave out only "a",
        // the one row already sent.
        QTest::newRow("bookmarks leave out removed and undated") << "bookmarks" << QStringList{"a", "b"};
        QTest::newRow("highlights include removed") << "highlights" << QStringList{"a", "b", "c"};
        QTest::newRow("unpushed bookmarks") << "unpushed bookmarks" << QStringList{"b", "c", "d"};
        QTest::newRow("unpushed highlights") << "unpushed highlights" << QStringList{"b", "c", "d"};
    }

    void reads()
    {
        QFETCH(QString, read);
        QFETCH(QStringList, expected);
        HolderFixture f;
        const QString rows = u"('a', 0, 0, 1), ('b', 1500, 0, 0), ('c', 1500, 1, 0), ('d', NULL, 0, 0)"_s;
        for (const QString &table : {u"episode_bookmark_drift"_s, u"episode_highlight_model_drift"_s}) {
            // SQLite names the columns of a bare VALUES list column1, column2 and so on, which
            // lets the SELECT add the same episode to all four rows.
            f.exec(u"INSERT INTO %1 (location, updated_at, delete_yn, is_pushed, episode_uuid) "
                   "SELECT column1, column2, column3, column4, 'e1' FROM (VALUES %2);"_s.arg(table, rows));
            // Row "x" is dated, not removed and unsent, so it would pass every other condition.
            // Only the episode keeps it out of the results.
            f.exec(
                u"INSERT INTO %1 (location, updated_at, delete_yn, is_pushed, episode_uuid) VALUES ('x', 1, 0, 0, 'e2');"_s
                    .arg(table));
        }
        DatabaseStateNotifier &h = *f.holder;
        QStringList found;
        if (read == QLatin1String("bookmarks"))
            found = locations(h.getEpisodeBookmarks(kEpisode));
        else if (read == QLatin1String("highlights"))
            found = locations(h.getEpisodeHighlights(kEpisode));
        else if (read == QLatin1String("unpushed bookmarks"))
            found = locations(h.getUnpushedEpisodeBookmarks(kEpisode));
        else
            found = locations(h.getUnpushedEpisodeHighlights(kEpisode));
        QCOMPARE(found, expected);
    }

    // The caller decides whether merged rows count as sent; only sync_time is renewed.
    void saveEpisodeBookmarksOverStoredRows_data()
    {
        QTest::addColumn<bool>("isPushed");
        QTest::addColumn<QString>("expected"); // per row: location, delete_yn, is_pushed, updated_at, sync_time

        // The sync time 1714521600 does not come from the model, which carries 900: a save over a
        // stored row sets its own. updated_at stays at the model's 1000.
        QTest::newRow("marked sent") << true << "a 1 1 1000 1714521600, b 0 1 1000 1714521600";
        QTest::newRow("default: not sent") << false << "a 1 0 1000 1714521600, b 0 0 1000 1714521600";
    }

    void saveEpisodeBookmarksOverStoredRows()
    {
        QFETCH(bool, isPushed);
        QFETCH(QString, expected);
        HolderFixture f;
        f.holder->saveEpisodeBookmarks({bookmarkAt(u"a"_s), bookmarkAt(u"b"_s)});
        // Sets the stored flag to the opposite of the expected one, 0 when the save marks rows as
        // sent and 1 when it does not. The result can then only come from the save.
        f.exec(u"UPDATE episode_bookmark_drift SET is_pushed = 1 - %1;"_s.arg(isPushed ? 1 : 0));

        // Row "a" asks for removal; "b" leaves deleteYn unset, and its row still reads 0
        // afterwards. A NULL there would turn the whole piece for "b" into NULL, and group_concat
        // would drop it from the text.
        const QList<EpisodeBookmarkModel> merged{bookmarkAt(u"a"_s, true), bookmarkAt(u"b"_s, std::nullopt)};
        if (isPushed)
            f.holder->saveEpisodeBookmarks(merged, true);
        else
            f.holder->saveEpisodeBookmarks(merged);

        QCOMPARE(f.rowCount(u"episode_bookmark_drift"_s), 2);
        QCOMPARE(
            f.value(u"SELECT group_concat(location || ' ' || delete_yn || ' ' || is_pushed || ' ' || updated_at || "
                    "' ' || sync_time, ', ') FROM episode_bookmark_drift;"_s),
            QLatin1Char('\'') + expected + QLatin1Char('\''));
    }

    // Each row sets the model's flag against the argument, so the stored value shows which one
    // won. For a new row it is the model; the argument counts only when a stored row is
    // overwritten.
    void newRowsKeepTheirOwnPushedFlag_data()
    {
        QTest::addColumn<bool>("modelPushed");
        QTest::addColumn<bool>("argument");
        QTest::newRow("unsent model, sent argument") << false << true;
        QTest::newRow("sent model, default argument") << true << false;
    }

    void newRowsKeepTheirOwnPushedFlag()
    {
        QFETCH(bool, modelPushed);
        QFETCH(bool, argument);
        HolderFixture f;
        EpisodeBookmarkModel bookmark = bookmarkAt(u"a"_s);
        bookmark.isPushed = modelPushed;
        EpisodeHighlightModel highlight = highlightAt(u"a"_s);
        highlight.isPushed = modelPushed;
        f.holder->saveEpisodeBookmark(bookmark, argument);
        f.holder->saveEpisodeHighlight(highlight, argument);
        const QString flag = modelPushed ? u"1"_s : u"0"_s;
        QCOMPARE(f.value(u"SELECT is_pushed FROM episode_bookmark_drift;"_s), flag);
        QCOMPARE(f.value(u"SELECT is_pushed FROM episode_highlight_model_drift;"_s), flag);
        // A new row also keeps the model's sync time of 900, whereas a save over a stored row
        // renews it.
        QCOMPARE(f.value(u"SELECT sync_time FROM episode_highlight_model_drift;"_s), u"900"_s);
    }

    // The memo is not carried: the stored one stays.
    void highlightSavesWriteTheGivenModel_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected"); // preview, color, memo, delete_yn, updated_at, is_pushed, sync_time

        QTest::newRow("save, sent") << "save sent"
                                    << "'고친 글|blue|'메모'|1|2000|1|1714521600'";
        QTest::newRow("save, default") << "save"
                                       << "'고친 글|blue|'메모'|1|2000|0|1714521600'";
        QTest::newRow("update") << "update"
                                << "'고친 글|blue|'메모'|1|2000|0|1714521600'";
    }

    void highlightSavesWriteTheGivenModel()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        HolderFixture f;
        f.holder->saveEpisodeHighlight(highlightAt(u"a"_s));
        EpisodeHighlightModel edited = highlightAt(u"a"_s);
        edited.preview = u"고친 글"_s;
        edited.color = u"blue"_s;
        edited.memo.reset();
        edited.deleteYn = true;
        edited.updatedAt = 2000;
        // The model claims to be sent, but for a stored row that claim is ignored. Only the save
        // with the argument true stores 1; the default save and the update both store 0, so an
        // edit waits to be sent again.
        edited.isPushed = true;
        if (operation == QLatin1String("save sent"))
            f.holder->saveEpisodeHighlight(edited, true);
        else if (operation == QLatin1String("save"))
            f.holder->saveEpisodeHighlight(edited);
        else
            f.holder->updateEpisodeHighlight(edited);
        QCOMPARE(f.rowCount(u"episode_highlight_model_drift"_s), 1);
        // quote() puts the inner quotes around the memo; the outer pair comes from f.value. It
        // also turns a lost memo into the word NULL, which would show in the comparison instead of
        // making the whole joined text NULL.
        QCOMPARE(
            f.value(u"SELECT preview || '|' || color || '|' || quote(memo) || '|' || delete_yn || '|' || updated_at "
                    "|| '|' || is_pushed || '|' || sync_time FROM episode_highlight_model_drift;"_s),
            expected);
    }

    void removals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("bookmark") << "episode_bookmark_drift";
        QTest::newRow("highlight") << "episode_highlight_model_drift";
    }

    // Removing is a soft delete: the row stays, marked as removed and unsent, and both of its
    // times are renewed. Its preview is kept.
    void removals()
    {
        QFETCH(QString, table);
        HolderFixture f;
        const bool bookmarks = table == QLatin1String("episode_bookmark_drift");
        auto remove = [&](const QString &location) {
            if (bookmarks)
                f.holder->removeEpisodeBookmark(bookmarkAt(location));
            else
                f.holder->removeEpisodeHighlight(highlightAt(location));
        };
        remove(u"a"_s);
        QCOMPARE(f.rowCount(table), 0); // a pair that is not stored creates nothing

        // The argument true has no effect on these new rows, which keep the model's unsent flag.
        // That is why "b", which is not removed, reads "0 0 1000 900" below.
        if (bookmarks)
            f.holder->saveEpisodeBookmarks({bookmarkAt(u"a"_s), bookmarkAt(u"b"_s)}, true);
        else
            f.holder->saveEpisodeHighlights({highlightAt(u"a"_s), highlightAt(u"b"_s)}, true);
        remove(u"a"_s);
        QCOMPARE(
            f.value(u"SELECT group_concat(location || ' ' || delete_yn || ' ' || is_pushed || ' ' || updated_at || "
                    "' ' || sync_time || ' ' || preview, ', ') FROM %1;"_s.arg(table)),
            bookmarks ? u"'a 1 0 1714521600 1714521600 안개 낀 부두에서, b 0 0 1000 900 안개 낀 부두에서'"_s
                      : u"'a 1 0 1714521600 1714521600 종이배를 접는, b 0 0 1000 900 종이배를 접는'"_s);
        // The plain reads treat removed rows differently: a removed bookmark disappears from its
        // list, but a removed highlight is still returned. Callers that show highlights have to
        // check deleteYn themselves.
        if (bookmarks)
            QCOMPARE(locations(f.holder->getEpisodeBookmarks(kEpisode)), QStringList{u"b"_s});
        else
            QCOMPARE(locations(f.holder->getEpisodeHighlights(kEpisode)), (QStringList{u"a"_s, u"b"_s}));
    }

    // Episode and location together form the key. The bookmark lacks the one half and the
    // highlight the other, and every call passes over its model without an exception, unlike
    // saveBook, which throws when the id is missing.
    void writesWithoutTheirWholeKeyDoNothing()
    {
        HolderFixture f;
        EpisodeBookmarkModel noLocation = bookmarkAt(u"a"_s);
        noLocation.location.reset();
        EpisodeHighlightModel noEpisode = highlightAt(u"a"_s);
        noEpisode.episodeUuid.reset();
        f.holder->saveEpisodeBookmark(noLocation, true);
        f.holder->removeEpisodeBookmark(noLocation);
        f.holder->saveEpisodeHighlight(noEpisode);
        f.holder->updateEpisodeHighlight(noEpisode);
        f.holder->removeEpisodeHighlight(noEpisode);
        QCOMPARE(f.rowCount(u"episode_bookmark_drift"_s) + f.rowCount(u"episode_highlight_model_drift"_s), 0);
    }

    void removeAllEpisodeHighlightsSoftDeletesTheRowsUnpushed()
    {
        HolderFixture f;
        for (const QString &location : {u"a"_s, u"b"_s}) {
            EpisodeHighlightModel sent = highlightAt(location);
            // New rows take the flag of the model, so both start as sent. The two unpushed rows
            // found later are therefore the work of the removal.
            sent.isPushed = true;
            f.holder->saveEpisodeHighlight(sent);
        }
        // This row has the same location "a" under another episode, so a removal that matched by
        // location alone would change it as well.
        EpisodeHighlightModel other = highlightAt(u"a"_s);
        other.episodeUuid = u"e2"_s;
        f.holder->saveEpisodeHighlight(other);

        // Kept, so that the sync can tell the service; the other episode's row is untouched.
        f.holder->removeAllEpisodeHighlights(kEpisode);
        QCOMPARE(f.holder->getUnpushedEpisodeHighlights(kEpisode).size(), 2);
        // "10" is delete_yn 1 followed directly by is_pushed 0. Both rows of e1 get the current
        // time in sync_time and updated_at, while the row of e2 keeps "00" and its old 900 and
        // 1000.
        QCOMPARE(f.value(u"SELECT group_concat(episode_uuid || ':' || delete_yn || is_pushed || ':' || sync_time "
                         "|| ':' || updated_at, ' ') FROM episode_highlight_model_drift;"_s),
                 u"'%1:10:%2:%2 %1:10:%2:%2 e2:00:900:1000'"_s.arg(kEpisode).arg(kNow));
    }

    void failedListSaveLeavesEveryRowAsItWas_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("bookmarks") << "episode_bookmark_drift";
        QTest::newRow("highlights") << "episode_highlight_model_drift";
    }

    void failedListSaveLeavesEveryRowAsItWas()
    {
        QFETCH(QString, table);
        HolderFixture f;
        f.holder->saveEpisodeBookmarks({bookmarkAt(u"1"_s), bookmarkAt(u"2"_s)});
        f.holder->saveEpisodeHighlights({highlightAt(u"1"_s), highlightAt(u"2"_s)});
        // The whole table is compared, not just the count, so a renewed sync time or a changed
        // flag left behind by the failed save would be noticed too.
        const TableRows before = f.rows(table);
        // Only location "4" is refused. The lists also overwrite the stored "1" and add a new "3",
        // so a rollback has to cover an update as well as an insert.
        f.refuseInsert(table, u"location"_s, u"4"_s);

        if (table == QLatin1String("episode_bookmark_drift")) {
            QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError,
                                     f.holder->saveEpisodeBookmarks({bookmarkAt(u"1"_s, true), bookmarkAt(u"3"_s),
                                                                     bookmarkAt(u"4"_s), bookmarkAt(u"2"_s, true)},
                                                                    true));
        } else {
            EpisodeHighlightModel recoloured = highlightAt(u"1"_s);
            recoloured.color = u"red"_s;
            QVERIFY_THROWS_EXCEPTION(
                sqlite::SqliteError,
                f.holder->saveEpisodeHighlights({recoloured, highlightAt(u"3"_s), highlightAt(u"4"_s)}, true));
        }
        QCOMPARE(f.rows(table), before);
    }

    void saveEpisodeHistory_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("modelHasUuid");

        QTest::newRow("new position") << false << true;
        QTest::newRow("replaces the stored one") << true << true;
        // The episode passed as an argument decides which row is written. A model without a uuid
        // is still stored under it, both as a new row and over an existing one.
        QTest::newRow("model without uuid, new") << false << false;
        QTest::newRow("model without uuid, stored") << true << false;
    }

    void saveEpisodeHistory()
    {
        QFETCH(bool, stored);
        QFETCH(bool, modelHasUuid);
        HolderFixture f;
        // The stored position has other values, so a single row with "page-14" and 62.5 afterwards
        // shows that it was overwritten and not joined by a second one.
        if (stored)
            f.exec(
                u"INSERT INTO episode_history_drift (episode_uuid, location, location_percent) VALUES ('e1', 'old', 3.5);"_s);
        EpisodeHistoryModel position{.episodeUuid = modelHasUuid ? std::optional<QString>(kEpisode) : std::nullopt,
                                     .locationPercent = 62.5,
                                     .location = u"page-14"_s,
                                     .syncTime = kNow,
                                     .updatedAt = 1714521500};
        f.holder->saveEpisodeHistory(kEpisode, position);

        QCOMPARE(f.rowCount(u"episode_history_drift"_s), 1);
        const std::optional<EpisodeHistoryModel> read = f.holder->getEpisodeHistory(kEpisode);
        QVERIFY(read);
        QCOMPARE(read->location, u"page-14"_s);
        QCOMPARE(read->locationPercent, 62.5);
        QCOMPARE(read->updatedAt, 1714521500);
        // An episode without a position gives an empty optional, not a position at the start.
        QVERIFY(!f.holder->getEpisodeHistory(u"e2"_s));
    }

    void failedEpisodePositionSaveIsLoggedAndReported()
    {
        HolderFixture f;
        // The stored row makes the save an update, which is the kind of write refused on the next
        // line. It also supplies the "old" location that must still be readable after the failure.
        f.exec(u"INSERT INTO episode_history_drift (episode_uuid, location) VALUES ('e1', 'old');"_s);
        f.refuseUpdate(u"episode_history_drift"_s);
        ConsoleCapture console;
        QVERIFY_THROWS_EXCEPTION(
            sqlite::SqliteError,
            f.holder->saveEpisodeHistory(kEpisode, {.episodeUuid = kEpisode, .location = u"new"_s}));
        // As with failed episode saves, the error is both logged and thrown, so the caller learns
        // that the position was not stored.
        QVERIFY(console.contains(u"[ERROR] Database query error"_s));
        QCOMPARE(f.holder->getEpisodeHistory(kEpisode)->location, u"old"_s);
    }
};

// This file has a main of its own and so runs as a separate program from the book tests, again
// without a display.
QTEST_GUILESS_MAIN(TestDatabaseEpisodeAnnotations)
#include "tst_database_episode_annotations.moc"
