// Times the local database at a heavy member's size:
//   1. opening a version-1 file of 5,000 books and 50,000 highlights, which upgrades it to the
//      current schema (unique annotation keys included);
//   2. the shelf query (every book with its badge) over those 5,000 books, and the shelf grid's
//      query (with each book's stored-episode count) once 20,000 episodes are stored, against the
//      same statement in the sqlite3 shell on that file (its own start-up taken off);
//   3. saving 10,000 new highlights in one list, then merging 10,000 stored ones, and saving
//      single highlights one call each.
// Prints figures only; there is no pass or fail.
//
//   bench_database [--rounds 5] [--small] [--sync full]
//
// --small runs every step at a fiftieth of the size: a quick pass for the sanitizer build.
// --sync full times the saves with a sync of the log on every commit instead of the client's level.

#include "storage/app_database.h"
#include "storage/state/database_state_notifier.h"

#include "platform/app_paths.h"
#include "storage/schema_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tindral;
using namespace tindral::storage;

namespace {

constexpr int kHighlightsPerBook = 10; // 50,000 in the old file
constexpr int kEpisodesPerBook = 4; // 20,000 for the shelf grid's query
constexpr int kDefaultRounds = 5;
constexpr int kSmallDivisor = 50;

struct Sizes
{
    int books = 5000;
    int savedHighlights = 10000;
    int singleSaves = 200;
};
Sizes sizes;

struct Figures
{
    double minMs = 0;
    double medianMs = 0;
};

Figures measure(int rounds, const std::function<void()> &prepare, const std::function<void()> &run)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

void print(const char *label, const Figures &figures, int items = 0)
{
    std::printf("%-52s min %9.1f ms   median %9.1f ms", label, figures.minMs, figures.medianMs);
    if (items > 0)
        std::printf("   (%.1f µs per item)", figures.medianMs * 1000.0 / items);
    std::printf("\n");
}

// A version-1 file as the first clients left it, filled in one transaction.
void writeVersionOneFile(const QString &path)
{
    test::writeOldSchema(path, 1);
    sqlite::Connection db(path);
    sqlite::inTransaction(db, [&] {
        auto book = db.prepare(
            QStringLiteral("INSERT INTO book (book_id, content_seq, content_name, author, publisher, file_type_code, "
                           "series_master_seq, is_series, created_at, load_percentage, is_audio) "
                           "VALUES (?1, ?1, ?2, '작가', '출판사', 1, ?3, 0, '2024-05-01 09:00:00', 1.0, 0);"));
        auto highlight = db.prepare(QStringLiteral(
            "INSERT INTO highlight_drift (cfi, location, preview, memo, color, delete_yn, updated_at, is_pushed, "
            "book_id, sync_time, mem_seq) VALUES (?1, ?2, '종이배를 접는 밤의 한 문장', NULL, 'yellow', 0, ?3, 1, ?4, "
            "?3, 7);"));
        for (int b = 0; b < sizes.books; ++b) {
            const QString id = QString::number(200000000 + b);
            book->reset();
            book->bind(1, id).bind(2, QStringLiteral("책 %1").arg(b)).bind(3, qint64(b / 10));
            book->run();
            for (int h = 0; h < kHighlightsPerBook; ++h) {
                highlight->reset();
                highlight->bind(1, QStringLiteral("epubcfi(/6/%1,/1:0,/1:30)").arg(h))
                    .bind(2, QStringLiteral("epubcfi(/6/%1)").arg(h))
                    .bind(3, qint64{1714521600} + h)
                    .bind(4, id);
                highlight->run();
            }
        }
    });
}

QList<Highlight> highlightsFor(const QString &bookId, int count, const QString &color)
{
    QList<Highlight> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append({.cfi = QStringLiteral("epubcfi(/6/%1,/1:0,/1:30)").arg(i),
                     .location = QStringLiteral("epubcfi(/6/%1)").arg(i),
                     .preview = QStringLiteral("새로 표시한 문장"),
                     .color = color,
                     .deleteYn = false,
                     .updatedAt = 1714521600,
                     .isPushed = false,
                     .bookId = bookId});
    }
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = kDefaultRounds;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());
    bool syncFull = false;
    if (const qsizetype at = args.indexOf(QStringLiteral("--sync")); at >= 0 && at + 1 < args.size())
        syncFull = args.at(at + 1) == QLatin1String("full");
    if (args.contains(QStringLiteral("--small")))
        sizes = {.books = sizes.books / kSmallDivisor,
                 .savedHighlights = sizes.savedHighlights / kSmallDivisor,
                 .singleSaves = sizes.singleSaves / kSmallDivisor};

    QTemporaryDir dir;
    platform::setAppSupportDirOverride(dir.path());
    const QString templatePath = dir.filePath(QStringLiteral("v1.sqlite"));
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));

    QElapsedTimer fixture;
    fixture.start();
    writeVersionOneFile(templatePath);
    std::printf("version-1 file: %d books, %d highlights, %.1f MB, written in %.0f ms\n", sizes.books,
                sizes.books * kHighlightsPerBook, double(QFile(templatePath).size()) / 1e6, double(fixture.elapsed()));
    std::printf("rounds: %d\n\n", rounds);

    print("open and migrate version 1 -> 26",
          measure(
              rounds,
              [&] {
                  sqlite::removeDatabaseFiles(path);
                  QFile::copy(templatePath, path);
              },
              [&] {
                  AppDatabase database(path);
                  (void)database.connection();
              }));

    AppDatabase database(path);
    DatabaseStateNotifier holder(database);
    if (database.connection().userVersion() != AppDatabase::kSchemaVersion) {
        std::fprintf(stderr, "the file did not reach version %d\n", AppDatabase::kSchemaVersion);
        return 1;
    }
    if (syncFull)
        database.connection().exec(QStringLiteral("PRAGMA synchronous = FULL;"));
    {
        const auto synchronous = database.connection().prepare(QStringLiteral("PRAGMA synchronous;"));
        synchronous->step();
        std::printf("saves below: journal %s, synchronous %lld (1 NORMAL, 2 FULL)\n",
                    qPrintable(database.connection().journalMode()), static_cast<long long>(synchronous->int64(0)));
    }
    // Upgraded files have no badges yet; give every book one, as downloads do.
    database.connection().exec(QStringLiteral(
        "INSERT INTO book_badge (book_id, book_seq, is_adult, is_audiobook, is_series, series_name, is_free) "
        "SELECT book_id, book_id, 0, 0, 0, '시리즈', 0 FROM book;"));

    qsizetype shelfSize = 0;
    print(qPrintable(QStringLiteral("shelf query (getBooks, %1 books with badges)").arg(sizes.books)),
          measure(rounds, {}, [&] { shelfSize = holder.getBooks().size(); }), sizes.books);
    if (shelfSize != sizes.books) {
        std::fprintf(stderr, "the shelf listed %lld books\n", static_cast<long long>(shelfSize));
        return 1;
    }

    // The shelf grid's query: every book with its badge and its stored-episode count.
    database.connection().exec(QStringLiteral("BEGIN;"));
    for (int book = 0; book < sizes.books; ++book) {
        for (int episode = 0; episode < kEpisodesPerBook; ++episode)
            database.connection().exec(QStringLiteral("INSERT INTO episode (book_id, episode_uuid, sort_number) "
                                                      "SELECT book_id, book_id || '-e%1', %1 FROM book "
                                                      "ORDER BY book_id LIMIT 1 OFFSET %2;")
                                           .arg(episode)
                                           .arg(book));
    }
    database.connection().exec(QStringLiteral("COMMIT;"));
    qsizetype gridSize = 0;
    const Figures grid = measure(rounds, {}, [&] { gridSize = holder.getShelfBooks().size(); });
    print(qPrintable(QStringLiteral("shelf query (getShelfBooks, %1 books, %2 episodes)")
                         .arg(sizes.books)
                         .arg(sizes.books * kEpisodesPerBook)),
          grid, sizes.books);
    if (gridSize != sizes.books) {
        std::fprintf(stderr, "the shelf grid listed %lld books\n", static_cast<long long>(gridSize));
        return 1;
    }
    // The anchor: the same statement in the sqlite3 shell, its output thrown away, minus the
    // shell's own start-up (a SELECT 1 on the same file).
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("%-52s (sqlite3 not installed: scripts/setup.sh installs it)\n", "  anchor: sqlite3 shell");
    } else {
        auto runShell = [&](const QString &sql) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(shell, {path, sql});
            process.waitForFinished(-1);
        };
        const Figures startup = measure(rounds, {}, [&] { runShell(QStringLiteral("SELECT 1;")); });
        const Figures query = measure(rounds, {}, [&] { runShell(DatabaseStateNotifier::shelfBooksSql()); });
        const Figures anchor{std::max(0.0, query.minMs - startup.minMs),
                             std::max(0.0, query.medianMs - startup.medianMs)};
        print("  anchor: sqlite3 shell, same statement", anchor, sizes.books);
        if (anchor.medianMs > 0)
            std::printf("  ratio to anchor (median): %.2f\n", grid.medianMs / anchor.medianMs);
    }

    int round = 0;
    QString bookId;
    print(qPrintable(QStringLiteral("saveHighlights: %1 new, one list").arg(sizes.savedHighlights)),
          measure(
              rounds, [&] { bookId = QStringLiteral("new-%1").arg(round++); },
              [&] { holder.saveHighlights(highlightsFor(bookId, sizes.savedHighlights, QStringLiteral("yellow"))); }),
          sizes.savedHighlights);
    print(qPrintable(QStringLiteral("saveHighlights: %1 stored, merged").arg(sizes.savedHighlights)),
          measure(rounds, {},
                  [&] { holder.saveHighlights(highlightsFor(bookId, sizes.savedHighlights, QStringLiteral("pink"))); }),
          sizes.savedHighlights);

    const QList<Highlight> singles = highlightsFor(QStringLiteral("single"), sizes.singleSaves, QStringLiteral("blue"));
    print(qPrintable(QStringLiteral("saveHighlight: %1 single calls (one commit each)").arg(sizes.singleSaves)),
          measure(
              rounds,
              [&] {
                  database.connection().exec(QStringLiteral("DELETE FROM highlight_drift WHERE book_id = 'single';"));
              },
              [&] {
                  for (const Highlight &highlight : singles)
                      holder.saveHighlight(highlight);
              }),
          sizes.singleSaves);
    return 0;
}
