// Writes over a stored annotation or reading position change what the model carries and the
// values the holder stamps, and keep every other stored value: a partial edit never erases.

#include "holder_fixture.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;
using namespace Qt::StringLiterals;

class TestDatabaseMerges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In `written`, %1 becomes kNow, the time the holder is expected to stamp. Pairs are split at
    // blanks, so no value may contain one, and text keeps its SQL quotes.
    void writeOverAStoredRowKeepsWhatTheModelLacks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        // The columns the write changes, as "column=value"; every other column keeps its value.
        QTest::addColumn<QString>("written");

        // The update leaves the row unsent with is_pushed=0, while the save below gives 1 for the
        // same model fields. The model sets no isPushed, so the value comes from the holder.
        QTest::newRow("highlightUpdateKeepsStoredCfi") << "updateHighlight"
                                                       << "highlight_drift"
                                                       << "color='green' is_pushed=0 sync_time=%1 updated_at=%1";
        QTest::newRow("highlight save") << "saveHighlight"
                                        << "highlight_drift"
                                        << "color='green' is_pushed=1 sync_time=%1 updated_at=%1";
        QTest::newRow("bookmark save") << "saveBookmark"
                                       << "bookmark_drift"
                                       << "delete_yn=0 is_pushed=1 sync_time=%1 updated_at=%1";
        // This table has its stamp in `updated`, with neither sync_time nor updated_at expected to
        // change.
        QTest::newRow("pdf bookmark save") << "savePdfBookmark"
                                           << "pdf_bookmark_drift"
                                           << "delete_yn=0 is_pushed=1 updated=%1";
        QTest::newRow("episode bookmark save") << "saveEpisodeBookmark"
                                               << "episode_bookmark_drift"
                                               << "delete_yn=0 is_pushed=0 sync_time=%1";
        QTest::newRow("episode highlight save") << "saveEpisodeHighlight"
                                                << "episode_highlight_model_drift"
                                                << "color='green' is_pushed=0 sync_time=%1";
        // The ending "sent" makes the call below pass true as its second argument, which turns
        // is_pushed from 0 to 1; all else matches the row above.
        QTest::newRow("episode highlight save, sent") << "saveEpisodeHighlight sent"
                                                      << "episode_highlight_model_drift"
                                                      << "color='green' is_pushed=1 sync_time=%1";
        QTest::newRow("episode highlight update") << "updateEpisodeHighlight"
                                                  << "episode_highlight_model_drift"
                                                  << "color='green' is_pushed=0 sync_time=%1";
        // No stamp is expected here: the location is the single column that may differ.
        QTest::newRow("position save") << "saveHistory"
                                       << "history_drift"
                                       << "location='epubcfi(/6/30)'";
        QTest::newRow("episode position save") << "saveEpisodeHistory"
                                               << "episode_history_drift"
                                               << "location='page-20'";
    }

    void writeOverAStoredRowKeepsWhatTheModelLacks()
    {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, written);
        HolderFixture f;
        fillEveryTable(f.db(), 1); // every column of every table holds a value
        // Maps each column to its value as an SQL literal. One row was filled per table, so
        // first() is the row that the write must hit.
        const QMap<QString, QString> before = f.rows(table).first();
        // Turns 'abc' into abc: mid(1, 3) of five characters. Meant for text columns only, as a
        // number has no quotes to drop.
        auto stored = [&](const QString &column) {
            const QString value = before.value(column);
            return value.mid(1, value.size() - 2); // the text without its quotes
        };
        const QString green = u"green"_s;

        // Each model carries the stored key and the changed fields alone; what it leaves unset is
        // what the write must not erase. The key has to equal the stored one, or the write would
        // add a second row. An operation without a branch of its own ends in the last else, so a
        // new data row needs its branch before that.
        DatabaseStateNotifier &h = *f.holder;
        if (operation == QLatin1String("updateHighlight"))
            h.updateHighlight({.location = stored(u"location"_s), .color = green, .bookId = stored(u"book_id"_s)});
        else if (operation == QLatin1String("saveHighlight"))
            h.saveHighlight({.location = stored(u"location"_s), .color = green, .bookId = stored(u"book_id"_s)});
        else if (operation == QLatin1String("saveBookmark"))
            h.saveBookmark({.location = stored(u"location"_s), .deleteYn = false, .bookId = stored(u"book_id"_s)});
        else if (operation == QLatin1String("savePdfBookmark"))
            h.savePdfBookmark(
                {.bookSeq = stored(u"book_seq"_s), .positionbook = stored(u"positionbook"_s), .deleteYn = false});
        else if (operation == QLatin1String("saveEpisodeBookmark"))
            h.saveEpisodeBookmark(
                {.episodeUuid = stored(u"episode_uuid"_s), .location = stored(u"location"_s), .deleteYn = false});
        else if (operation.startsWith(QLatin1String("saveEpisodeHighlight")))
            h.saveEpisodeHighlight(
                {.episodeUuid = stored(u"episode_uuid"_s), .color = green, .location = stored(u"location"_s)},
                operation.endsWith(QLatin1String("sent")));
        else if (operation == QLatin1String("updateEpisodeHighlight"))
            h.updateEpisodeHighlight(
                {.episodeUuid = stored(u"episode_uuid"_s), .color = green, .location = stored(u"location"_s)});
        else if (operation == QLatin1String("saveHistory"))
            h.saveHistory(stored(u"book_id"_s), {.location = u"epubcfi(/6/30)"_s});
        else
            h.saveEpisodeHistory(stored(u"episode_uuid"_s), {.location = u"page-20"_s});

        // Starts from the old row and lays the listed changes over it, so a column that is not
        // listed must come back unchanged.
        QMap<QString, QString> expected = before;
        for (const QString &pair : written.arg(kNow).split(QLatin1Char(' '))) {
            // Splits at the first equals sign: color='green' gives the column color and the
            // literal 'green', quotes included, as rows() reports it.
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            // A misspelt column would otherwise be added to `expected` and show up only as a
            // puzzling difference between the maps.
            QVERIFY2(before.contains(pair.left(equals)), qPrintable(pair));
            expected.insert(pair.left(equals), pair.mid(equals + 1));
        }
        const TableRows after = f.rows(table);
        // Two rows would mean that the write inserted instead of finding the stored one.
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first(), expected);
    }
};

// Supplies a main with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDatabaseMerges)
#include "tst_database_merges.moc"
