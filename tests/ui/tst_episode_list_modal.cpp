// The episode picker over a real database and cover folder: the texts of each row, the cover
// files it reads (and the ones it must not), live rows from the database while it is open, the
// spinner, and row clicks that reach the caller without closing the dialog.

#include "dialog_render_fixture.h"
#include "library/files/book_storage.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/model_tester.h"
#include "support/test_env.h"
#include "ui/dialogs/episode_list_source.h"
#include "ui/dialogs/list_dialogs.h"

#include <QCoroTask>
#include <QFile>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::storage;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

// The card is min(724, width - 110) wide and at most height - 80 high: 724 by 720 in the wide
// window, where the 724 cap applies, and 390 by 520 in the smallest, where the window decides.
const QSize kWide(1280, 800);
const QSize kSmallest(500, 600);
const QString kBookId = QStringLiteral("100");
const QString kShortTitle = QStringLiteral("유리새 정거장");
// Has to be wider than the title's share of a 724 pixel card, since it is expected to be cut in
// the wide window too.
const QString kLongTitle = QStringLiteral(
    "아주 길고 긴 제목이 끝없이 이어지는 연재 소설의 첫 번째 이야기와 그 뒤에 이어지는 두 번째 이야기, "
    "그리고 세 번째 이야기까지 모두 담은 합본");

// The inputs of one row. Left at its defaults it is a plain episode that draws " 1 화" with no
// chip, percentage or days, so a test sets just the fields it is about. An unset optional is
// stored as absent, which is a different case from 0 or an empty string.
struct EpisodeFields
{
    QString uuid = QStringLiteral("e1");
    std::optional<qint64> sortNumber = 1;
    std::optional<QString> typeCode;
    std::optional<QString> freeYn;
    std::optional<qint64> readPercent;
    std::optional<qint64> days;
    std::optional<QString> imageUrl;
    QString title = QStringLiteral("유리새 정거장");
};

// Every episode gets the same book id, the one EpisodeFixture::source() watches; with another id
// the row would never show up in the picker. The row's title is taken from the book's contentName,
// not from the episode itself.
EpisodeModel episodeOf(const EpisodeFields &fields)
{
    BookModel book(kBookId);
    book.bookSeq = kBookId;
    book.contentName = fields.title;
    book.fileTypeCode = FileTypeCode::webtoon;
    EpisodeModel episode;
    episode.episodeUuid = fields.uuid;
    episode.bookId = kBookId;
    episode.sortNumber = fields.sortNumber;
    episode.episodeTypeCode = fields.typeCode;
    episode.freeYn = fields.freeYn;
    episode.readPercent = fields.readPercent;
    episode.expireDDay = fields.days;
    episode.imageUrl = fields.imageUrl;
    episode.book = book;
    return episode;
}

// A real database under a private application-support folder, and the dialog layer over it.
struct EpisodeFixture
{
    // The preferences are put into the container and initialised before anything reads the
    // database. The cover folder is made here because QImage::save does not create missing
    // folders, so writeCover would fail without it.
    EpisodeFixture()
    {
        r.container.put(std::make_unique<PrefHelper>()).init();
        QDir().mkpath(library::BookStorage::getCoverImagePath());
    }

    DatabaseStateNotifier &database() { return r.container.read<DatabaseStateNotifier>(); }

    // Each call starts a watch of its own on the book and attaches the model tester to it. The
    // dialog gets the source by reference, so a test must close the dialog and wait for its task
    // before the returned pointer goes out of scope.
    std::unique_ptr<EpisodeListSource> source()
    {
        auto source = std::make_unique<EpisodeListSource>(database().watchEpisodes(kBookId));
        attachModelTester(source.get());
        return source;
    }

    // One flat colour at the size of the cover box, so the pixel at the box's centre can be
    // compared directly. The file format follows from the path's suffix: ".jpg" and ".jpeg" give a
    // lossy JPEG, so the colour read back may be slightly off. A failed save is recorded as a test
    // failure but returns from this helper only; the caller runs on.
    static void writeCover(const QString &path, QRgb colour)
    {
        QImage image(56, 78, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(path));
    }

    // Members are destroyed in reverse order, so the renderer and the container that holds the
    // open database go first and the folder last.
    TempAppDir dir; // before the database, which lives in it
    DialogRenderer r;
};

QVariant role(const EpisodeListSource &source, int row, EpisodeListSource::Role which)
{
    return source.data(source.index(row), which);
}

// The same object names repeat in every row, so the search starts at the row's own item. The tests
// read a null result as "this row does not draw it".
QQuickItem *inRow(DialogRenderer &r, int row, const QString &name)
{
    return DialogRenderer::findIn(r.find(QStringLiteral("episodeRow%1").arg(row)), name);
}

} // namespace

// Lets addColumn and QFETCH carry the struct as a test column. It has to stand at global scope,
// after the type and before its first use as a column.
Q_DECLARE_METATYPE(EpisodeFields)

class TestEpisodeListModal : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls a static initMain before it constructs the application object, early enough
    // for the choice of renderer to hold for every window.
    static void initMain() { DialogRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void rowTexts_data()
    {
        QTest::addColumn<EpisodeFields>("fields");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<QString>("percent"); // "": none shown
        QTest::addColumn<QString>("days"); // "": none shown
        QTest::addColumn<QString>("dayColor");
        QTest::addColumn<bool>("separator");

        // Each newRow stores a copy of f as it is at that moment, and the next case changes the
        // same f. Values therefore carry over until a reset or f = {}; inserting a case in the
        // middle changes the input of those after it.
        EpisodeFields f;
        f.sortNumber = 3;
        f.typeCode = QStringLiteral("01");
        QTest::newRow("volume") << f << " 3 권" << false << ""
                                << ""
                                << "text03" << false;
        // "01" counts in 권; "02" and a missing code, the next case, both count in 화.
        f.typeCode = QStringLiteral("02");
        QTest::newRow("instalment") << f << " 3 화" << false << ""
                                    << ""
                                    << "text03" << false;
        f.typeCode.reset();
        QTest::newRow("no type code") << f << " 3 화" << false << ""
                                      << ""
                                      << "text03" << false;
        // With no sort number the suffix falls back to 1, still with the unit of the type code: "
        // 1 권".
        f = {};
        f.sortNumber.reset();
        f.typeCode = QStringLiteral("01");
        QTest::newRow("no sort number") << f << " 1 권" << false << ""
                                        << ""
                                        << "text03" << false;

        // 7 and 8 sit on either side of the colour limit: up to 7 days the text takes the "error"
        // colour, from 8 on "text03". The read percentage of 40 stays set through the following
        // cases until it is changed below.
        f = {};
        f.days = 7;
        f.readPercent = 40;
        QTest::newRow("7 days left") << f << " 1 화" << false << "40%"
                                     << " 7일 남음"
                                     << "error" << true;
        f.days = 8;
        QTest::newRow("8 days left") << f << " 1 화" << false << "40%"
                                     << " 8일 남음"
                                     << "text03" << true;
        // A negative count is still drawn, sign included, and stays in the warning colour.
        f.days = -2;
        QTest::newRow("overdue") << f << " 1 화" << false << "40%"
                                 << " -2일 남음"
                                 << "error" << true;
        // Zero draws no days at all, unlike -2 above, and the separator goes with it. The "error"
        // in this row and the next two is not compared, because there is no text to colour.
        f.days = 0;
        QTest::newRow("0 days left") << f << " 1 화" << false << "40%"
                                     << ""
                                     << "error" << false;
        f.days.reset();
        QTest::newRow("no days") << f << " 1 화" << false << "40%"
                                 << ""
                                 << "error" << false;
        // A stored 0 is a value and draws "0%"; only an unset percentage, the next case, draws
        // nothing.
        f.readPercent = 0;
        QTest::newRow("read 0") << f << " 1 화" << false << "0%"
                                << ""
                                << "error" << false;
        // The separator stands between percentage and days, so it needs both: here 24 days are
        // drawn alone and no separator is expected.
        f.readPercent.reset();
        f.days = 24;
        QTest::newRow("no read percent, days shown") << f << " 1 화" << false << ""
                                                     << " 24일 남음"
                                                     << "text03" << false;

        f = {};
        f.freeYn = QStringLiteral("Y");
        QTest::newRow("free") << f << " 1 화" << true << ""
                              << ""
                              << "text03" << false;
        f.freeYn = QStringLiteral("N");
        QTest::newRow("not free") << f << " 1 화" << false << ""
                                  << ""
                                  << "text03" << false;
        f.freeYn = QStringLiteral("y");
        QTest::newRow("lower-case y is not free") << f << " 1 화" << false << ""
                                                  << ""
                                                  << "text03" << false;
    }
    // Each case is checked twice, first in the roles of the model and then in the items the dialog
    // draws from them, so a failure tells which of the two went wrong.
    void rowTexts()
    {
        QFETCH(EpisodeFields, fields);
        QFETCH(QString, suffix);
        QFETCH(bool, chip);
        QFETCH(QString, percent);
        QFETCH(QString, days);
        QFETCH(QString, dayColor);
        QFETCH(bool, separator);
        EpisodeFixture f;
        // Saved before the source exists. The count is compared without a turn of the event loop
        // in between, so the source must hold its first rows as soon as it is built.
        f.database().saveEpisode(episodeOf(fields));
        const auto source = f.source();
        QCOMPARE(source->count(), 1);
        QCOMPARE(role(*source, 0, EpisodeListSource::titleRole).toString(), fields.title);
        QCOMPARE(role(*source, 0, EpisodeListSource::suffixRole).toString(), suffix);
        QCOMPARE(role(*source, 0, EpisodeListSource::freeRole).toBool(), chip);
        QCOMPARE(role(*source, 0, EpisodeListSource::percentTextRole).toString(), percent);
        QCOMPARE(role(*source, 0, EpisodeListSource::daysTextRole).toString(), days);
        QCOMPARE(role(*source, 0, EpisodeListSource::separatorRole).toBool(), separator);
        // The colour column means something only where a day text is expected.
        if (!days.isEmpty())
            QCOMPARE(role(*source, 0, EpisodeListSource::dayColorRole).toString(), dayColor);

        // As drawn.
        QVERIFY(f.r.show(kWide));
        // The call returns while the dialog is still open, and the task finishes when the dialog
        // has closed. It is kept in a variable for the wait at the end; the event processing after
        // it lets the rows be created before they are looked up.
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        QVERIFY(f.r.find(QStringLiteral("episodeRow0")));
        QCOMPARE(inRow(f.r, 0, QStringLiteral("episodeSuffix"))->property("text").toString(), suffix);
        QCOMPARE(inRow(f.r, 0, QStringLiteral("episodeFreeChip")) != nullptr, chip);
        QQuickItem *percentText = inRow(f.r, 0, QStringLiteral("episodePercent"));
        // A missing item is turned into a null QString, which compares equal to the "" in the
        // data, so one comparison covers both "not drawn" and "drawn with this text".
        QCOMPARE(percentText ? percentText->property("text").toString() : QString(), percent);
        QCOMPARE(inRow(f.r, 0, QStringLiteral("episodeSeparator")) != nullptr, separator);
        QQuickItem *dayText = inRow(f.r, 0, QStringLiteral("episodeDays"));
        QCOMPARE(dayText ? dayText->property("text").toString() : QString(), days);
        if (dayText) {
            // The column holds the name of a colour in the theme, so it is looked up as a property
            // of the current colours; no RGB value is repeated here.
            const QColor expected
                = f.r.container.read<Theme>().colors()->property(qPrintable(dayColor)).value<QColor>();
            QCOMPARE(dayText->property("color").value<QColor>(), expected);
        }
        // Expected in every case, whatever the other fields say.
        QVERIFY(inRow(f.r, 0, QStringLiteral("episodeDownloadedIcon")));
        // The order matters: Escape starts the closing, closesAll waits for it, and only then is
        // the task awaited. Waiting on the task with the dialog still open would block, as nothing
        // else would close it; leaving without the wait could destroy the source under a live
        // dialog.
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
    }

    // A title too long for the row is cut with an ellipsis; the suffix after it stays whole and
    // inside the card.
    void longTitleIsCutBeforeTheSuffix_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("long, wide window") << kWide << kLongTitle << true;
        QTest::newRow("long, smallest window") << kSmallest << kLongTitle << true;
        QTest::newRow("short, smallest window") << kSmallest << kShortTitle << false;
    }
    void longTitleIsCutBeforeTheSuffix()
    {
        QFETCH(QSize, window);
        QFETCH(QString, title);
        QFETCH(bool, cut);
        EpisodeFixture f;
        EpisodeFields fields;
        fields.title = title;
        // Three digits make a wide suffix, " 128 화", leaving the title less room.
        fields.sortNumber = 128;
        f.database().saveEpisode(episodeOf(fields));
        const auto source = f.source();
        QVERIFY(f.r.show(window));
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        QQuickItem *card = f.r.find(QStringLiteral("episodeListCard"));
        // 1280 gives min(724, 1170) = 724, and 500 gives min(724, 390) = 390.
        QCOMPARE(card->width(), std::min(724.0, window.width() - 110.0));
        QQuickItem *titleText = inRow(f.r, 0, QStringLiteral("episodeTitle"));
        QQuickItem *suffix = inRow(f.r, 0, QStringLiteral("episodeSuffix"));
        QCOMPARE(titleText->property("truncated").toBool(), cut);
        QCOMPARE(suffix->property("text").toString(), QStringLiteral(" 128 화"));
        // A width equal to the implicit width means the suffix was neither squeezed nor cut.
        QCOMPARE(suffix->width(), suffix->implicitWidth());
        const qreal cardRight = card->mapToScene({card->width(), 0}).x();
        // The suffix must end at least 20 pixels before the card's right edge, and the next check
        // wants it to begin exactly where the title ends, so a short title leaves no gap before
        // it.
        QVERIFY(suffix->mapToScene({suffix->width(), 0}).x() <= cardRight - 20);
        QCOMPARE(suffix->mapToScene({0, 0}).x(), titleText->mapToScene({titleText->width(), 0}).x());
        f.r.grab(QStringLiteral("episode-list-title-%1").arg(window.width()));
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
    }

    // Covers are read from the cover folder under the episode uuid and the extension its image
    // address names; a uuid that is not a plain file name reads nothing.
    void thumbnails_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("imageUrl"); // "-": none
        QTest::addColumn<QString>("file"); // what lies in the cover folder: "" nothing
        QTest::addColumn<QString>("content"); // "image" or "corrupt"
        QTest::addColumn<QString>("expected"); // the file name asked for; "" none
        QTest::addColumn<bool>("picture");
        // The query is not part of the extension: "cover.png?w=1" gives png, hence "e-png.png".
        QTest::newRow("png address") << "e-png"
                                     << "https://cdn/x/cover.png?w=1"
                                     << "e-png.png"
                                     << "image"
                                     << "e-png.png" << true;
        QTest::newRow("jpeg address") << "e-jpeg"
                                      << "https://cdn/x/cover.jpeg"
                                      << "e-jpeg.jpeg"
                                      << "image"
                                      << "e-jpeg.jpeg" << true;
        // An extension that is not recognised falls back to jpg, and so does a missing address in
        // the next case.
        QTest::newRow("unknown extension") << "e-webp"
                                           << "https://cdn/x/cover.webp"
                                           << "e-webp.jpg"
                                           << "image"
                                           << "e-webp.jpg" << true;
        QTest::newRow("no address") << "e-none"
                                    << "-"
                                    << "e-none.jpg"
                                    << "image"
                                    << "e-none.jpg" << true;
        // The address names a png, but no such file lies in the folder, so the source gives no
        // address at all and the image has nothing to load.
        QTest::newRow("missing file") << "e-gone"
                                      << "https://cdn/x/cover.png"
                                      << ""
                                      << "image"
                                      << "" << false;
        // The file exists, so the source does name it; the failure comes later, when the image
        // tries to decode it.
        QTest::newRow("corrupt file") << "e-bad"
                                      << "https://cdn/x/cover.png"
                                      << "e-bad.png"
                                      << "corrupt"
                                      << "e-bad.png" << false;
        // The file it would name exists next to the cover folder; it must stay unread.
        QTest::newRow("uuid leaving the folder") << "../x"
                                                 << "https://cdn/x/cover.png"
                                                 << "../x.png"
                                                 << "image"
                                                 << "" << false;
        // This file really lies below the cover folder, so only the rule that the uuid must be a
        // plain file name keeps it from being read.
        QTest::newRow("uuid naming a subfolder") << "sub/x"
                                                 << "https://cdn/x/cover.png"
                                                 << "sub/x.png"
                                                 << "image"
                                                 << "" << false;
    }
    void thumbnails()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, imageUrl);
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QFETCH(bool, picture);
        EpisodeFixture f;
        const QDir covers(library::BookStorage::getCoverImagePath());
        if (!file.isEmpty()) {
            // Needed for "sub/x.png", whose folder does not exist yet; for a plain name the path
            // is there already and the call changes nothing.
            QDir().mkpath(QFileInfo(covers.filePath(file)).path());
            if (content == QLatin1String("image")) {
                EpisodeFixture::writeCover(covers.filePath(file), qRgb(0x20, 0x80, 0xE0));
            } else {
                QFile broken(covers.filePath(file));
                QVERIFY(broken.open(QIODevice::WriteOnly));
                // Starts with the PNG signature and goes on with plain text, so it looks like a
                // PNG at first and fails in decoding.
                broken.write("\x89PNG\r\n\x1a\nnot really a picture");
            }
        }
        EpisodeFields fields;
        fields.uuid = uuid;
        // "-" leaves the optional unset, which tests a missing address and not an empty one.
        if (imageUrl != QLatin1String("-"))
            fields.imageUrl = imageUrl;
        f.database().saveEpisode(episodeOf(fields));
        const auto source = f.source();
        const QUrl thumbnail = role(*source, 0, EpisodeListSource::thumbnailRole).toUrl();
        // The role gives a local file URL. It is compared as a full path, so a file of the right
        // name in another folder would not pass.
        QCOMPARE(thumbnail.isEmpty() ? QString() : thumbnail.toLocalFile(),
                 expected.isEmpty() ? QString() : covers.filePath(expected));

        QVERIFY(f.r.show(kWide));
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        QQuickItem *image = inRow(f.r, 0, QStringLiteral("episodeCoverImage"));
        QVERIFY(image);
        // Loading may finish after the row is drawn, so the test waits until the status leaves
        // Loading. With no address it is Null and passes at once; a corrupt file ends in Error.
        // Both differ from Ready, which is what "no picture" means in the next comparison.
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2 /* Loading */, 10000);
        QCOMPARE(image->property("status").toInt() == 1 /* Ready */, picture);
        // The box is there either way; without a picture it shows the card.
        QQuickItem *box = inRow(f.r, 0, QStringLiteral("episodeCover"));
        QCOMPARE(box->size(), QSizeF(56, 78));
        const QImage shot = f.r.grab(QStringLiteral("episode-list-cover"));
        // (28, 39) is the middle of the 56 by 78 box, away from its edges. The comparison below
        // allows a small difference because some covers are stored as JPEG.
        const QPoint centre = box->mapToScene({28, 39}).toPoint();
        const QRgb expectedPixel
            = picture ? qRgb(0x20, 0x80, 0xE0) : f.r.container.read<Theme>().colors()->uiUp02().rgb();
        QVERIFY2(closeTo(shot.pixel(centre), expectedPixel), qPrintable(hex(shot.pixel(centre))));
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
    }

    // The picker follows the database while it is open; with nothing to show yet it spins.
    void rowsFollowTheDatabase()
    {
        // Nothing is saved yet. An empty list counts as "no result", which is what keeps the
        // spinner up, both here and after the deletions at the end.
        EpisodeFixture f;
        const auto source = f.source();
        QVERIFY(!source->hasResult());
        QVERIFY(f.r.show(kWide));
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        QVERIFY(f.r.find(QStringLiteral("episodeListSpinner")));
        QVERIFY(!f.r.find(QStringLiteral("episodeRow0")));
        QQuickItem *card = f.r.find(QStringLiteral("episodeListCard"));
        const QPointF spinnerCentre = f.r.centreOf(QStringLiteral("episodeListSpinner"));
        // Rounded on both sides, since centring can leave half pixels.
        QCOMPARE(qRound(spinnerCentre.x()), qRound(card->mapToScene({card->width() / 2, 0}).x()));

        EpisodeFields fields;
        fields.uuid = QStringLiteral("e2");
        fields.sortNumber = 2;
        f.database().saveEpisode(episodeOf(fields)); // a download finishing while the picker is open
        QCoreApplication::processEvents();
        QVERIFY(!f.r.find(QStringLiteral("episodeListSpinner")));
        QVERIFY(f.r.find(QStringLiteral("episodeRow0")));
        // Saved second but expected in row 0: rows are placed in order, not appended, so "e2"
        // moves down to row 1.
        fields.uuid = QStringLiteral("e1");
        fields.sortNumber = 1;
        f.database().saveEpisode(episodeOf(fields));
        QCoreApplication::processEvents();
        QCOMPARE(inRow(f.r, 0, QStringLiteral("episodeSuffix"))->property("text").toString(), QStringLiteral(" 1 화"));
        QCOMPARE(inRow(f.r, 1, QStringLiteral("episodeSuffix"))->property("text").toString(), QStringLiteral(" 2 화"));
        // Two rows of 94 give 10 + 48 + 188 = 246, far below the 720 at which the card stops
        // growing in this window. The card item is the one found before any row existed, so the
        // same open dialog has resized.
        QCOMPARE(card->height(), 10.0 + 48 + 2 * 94);

        // Removing the last row brings the spinner back and leaves the dialog open; an emptied
        // list does not close the picker.
        f.database().deleteEpisode(QStringLiteral("e1"));
        f.database().deleteEpisode(QStringLiteral("e2"));
        QCoreApplication::processEvents();
        QVERIFY(f.r.find(QStringLiteral("episodeListSpinner")));
        QCOMPARE(f.r.host().dialogs().size(), 1);
        f.r.click(QStringLiteral("episodeListClose"));
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
        QVERIFY(f.r.host().dialogs().isEmpty());
    }

    // A row click hands its episode to the caller and leaves the picker open, by mouse and by key.
    void rowClickReachesTheCallerAndStays()
    {
        EpisodeFixture f;
        // Three rows, so the middle one has a neighbour on both sides and a click or key that
        // lands one row off would show in the recorded uuid.
        for (qint64 n : {1, 2, 3}) {
            EpisodeFields fields;
            fields.uuid = QStringLiteral("e%1").arg(n);
            fields.sortNumber = n;
            f.database().saveEpisode(episodeOf(fields));
        }
        const auto source = f.source();
        // Collects the uuid of each tapped episode in order, by mouse and by key alike, so later
        // comparisons include the earlier taps.
        QStringList tapped;
        QObject::connect(source.get(), &EpisodeListSource::itemTapped,
                         [&tapped](const EpisodeModel &episode) { tapped << episode.episodeUuid.value_or(QString()); });
        QVERIFY(f.r.show(kWide));
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        f.r.click(QStringLiteral("episodeRow1"));
        QCoreApplication::processEvents();
        QCOMPARE(tapped, QStringList{QStringLiteral("e2")});
        QCOMPARE(f.r.host().dialogs().size(), 1);
        // A click on the card outside any row closes nothing either.
        f.r.click(f.r.centreOf(QStringLiteral("episodeListHeader")));
        QCoreApplication::processEvents();
        QCOMPARE(f.r.host().dialogs().size(), 1);

        // Tab: the close icon, then the rows.
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Tab);
        // The four Tabs went to the close icon, row 0, row 1 and row 2, so Space taps "e3".
        // Backtab steps back to row 1, where Return taps "e2". With the mouse click before them
        // the list reads e2, e3, e2.
        f.r.key(Qt::Key_Space);
        f.r.key(Qt::Key_Backtab, Qt::ShiftModifier);
        f.r.key(Qt::Key_Return);
        QCOMPARE(tapped, (QStringList{QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e2")}));
        // None of the keys above may get through to the page under the dialog.
        QCOMPARE(f.r.pageKeys(), 0);
        QCOMPARE(f.r.host().dialogs().size(), 1);

        f.r.click(QPoint(5, 5)); // the barrier
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
        QVERIFY(f.r.host().dialogs().isEmpty());
    }

    // A notice over the open picker takes the keys first; Escape closes the newest dialog only,
    // and the page has the keyboard back once both are gone.
    void escapeClosesTheNewestDialogFirst()
    {
        EpisodeFixture f;
        // Default fields: a single row, "e1", which is all the focus order below needs.
        f.database().saveEpisode(episodeOf({}));
        const auto source = f.source();
        int tapped = 0;
        QObject::connect(source.get(), &EpisodeListSource::itemTapped, [&tapped] { ++tapped; });
        QVERIFY(f.r.show(kWide));
        auto picker = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        auto notice = f.r.host().showTextModal(
            {.title = QStringLiteral("알림"), .subtitle = QStringLiteral("다운로드 중인 파일이 있습니다.")});
        QCoreApplication::processEvents();
        // In the picker two Tabs lead to row 0, as they do further down; here they must move
        // within the notice instead.
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Escape); // the notice has the keys: it goes, no row is reached
        // Closing is not immediate, so the count is polled. One dialog left means the Escape was
        // not passed on to the picker as well.
        QTRY_COMPARE_WITH_TIMEOUT(f.r.host().dialogs().size(), 1, 10000);
        QCOMPARE(QCoro::waitFor(std::move(notice)), ModalResult::dismissed);
        QCOMPARE(tapped, 0);
        // The picker has the keys again: close icon, then row 0, and Return taps it once.
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Tab);
        f.r.key(Qt::Key_Return);
        QCOMPARE(tapped, 1);
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(picker));
        // Zero up to here, although many keys were pressed; the "A" that follows arrives at the
        // page and makes it one.
        QCOMPARE(f.r.pageKeys(), 0);
        f.r.key(Qt::Key_A);
        QCOMPARE(f.r.pageKeys(), 1);
    }

    // Pictures of mixed rows and of a list longer than the window, scrolled under its header,
    // and of the spinner, in both themes and at the smallest window.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("window");
        for (const QSize &window : {kWide, kSmallest}) {
            for (bool dark : {false, true}) {
                QTest::addRow("%s %dx%d", dark ? "dark" : "light", window.width(), window.height()) << dark << window;
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, window);
        // Theme and size go into each file name, for example "dark-500x600", so the four cases do
        // not overwrite each other's pictures.
        const QString suffix
            = QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(window.width()).arg(window.height());
        EpisodeFixture f;
        f.r.setDark(dark);
        QVERIFY(f.r.show(window));
        {
            // The spinner has to be pictured before any episode is saved. The inner scope ends
            // this source once its dialog is closed, so it is not around for the rows written
            // below.
            const auto empty = f.source();
            auto loading = showEpisodeListModal(f.r.host(), *empty);
            QCoreApplication::processEvents();
            f.r.grab(QStringLiteral("episode-list-loading-") + suffix);
            f.r.key(Qt::Key_Escape);
            QVERIFY(f.r.closesAll());
            QCoro::waitFor(std::move(loading));
        }
        const QDir covers(library::BookStorage::getCoverImagePath());
        // At 94 pixels a row, 14 rows need 1316 for themselves, more than the card's 720 or 520,
        // so the list must scroll in both windows.
        for (qint64 n = 1; n <= 14; ++n) {
            EpisodeFields fields;
            // Padded to two digits, "e01" to "e14", so that the order as text agrees with the
            // order by number.
            fields.uuid = QStringLiteral("e%1").arg(n, 2, 10, QLatin1Char('0'));
            fields.sortNumber = n;
            fields.title = kLongTitle; // the series' name, the same on every row
            // The different divisors mix the cases: 5 and 10 are volumes, 1, 4, 7, 10 and 13 are
            // free, 3, 7 and 11 have no percentage, and 6 and 12 no days. Row 3 thus shows days
            // without a separator, row 6 a percentage alone.
            fields.typeCode = n % 5 == 0 ? QStringLiteral("01") : QStringLiteral("02");
            fields.freeYn = n % 3 == 1 ? QStringLiteral("Y") : QStringLiteral("N");
            if (n % 4 != 3)
                fields.readPercent = (n * 17) % 101;
            // Odd rows get their own number, so 1 to 7 fall in the warning colour and 9 to 13 do
            // not; even rows start at 22, well above the limit.
            if (n % 6 != 0)
                fields.days = n % 2 ? n : 20 + n;
            fields.imageUrl = QStringLiteral("https://cdn/cover.png");
            // Rows 7 and 14 have an address but no file, so their cover boxes stay without a
            // picture.
            if (n % 7 != 0)
                EpisodeFixture::writeCover(covers.filePath(fields.uuid + QStringLiteral(".png")),
                                           QColor::fromHsv(int(n * 25) % 360, 120, 220).rgb());
            f.database().saveEpisode(episodeOf(fields));
        }
        const auto source = f.source();
        auto shown = showEpisodeListModal(f.r.host(), *source);
        QCoreApplication::processEvents();
        QQuickItem *card = f.r.find(QStringLiteral("episodeListCard"));
        // 720 in the wide window and 520 in the smallest: the card is at its full height and the
        // rest is reached by scrolling.
        QCOMPARE(card->height(), window.height() - 80.0);
        QQuickItem *header = f.r.find(QStringLiteral("episodeListHeader"));
        const QPointF headerAt = header->mapToScene({0, 0});
        // The first row's cover file does exist, so its image must become Ready; grabbing earlier
        // could picture an empty box.
        QTRY_VERIFY_WITH_TIMEOUT(inRow(f.r, 0, QStringLiteral("episodeCoverImage"))->property("status").toInt() == 1,
                                 10000);
        f.r.grab(QStringLiteral("episode-list-") + suffix);

        QQuickItem *list = f.r.find(QStringLiteral("episodeList"));
        // ListView's own method, called by name because the list is known here only as a
        // QQuickItem. The check on contentY makes sure the view did move, without which the fixed
        // header would prove nothing.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QCoreApplication::processEvents();
        QVERIFY(list->property("contentY").toReal() > 0);
        QCOMPARE(header->mapToScene({0, 0}), headerAt); // the header stays while the rows scroll
        f.r.grab(QStringLiteral("episode-list-scrolled-") + suffix);
        f.r.key(Qt::Key_Escape);
        QVERIFY(f.r.closesAll());
        QCoro::waitFor(std::move(shown));
    }
};

QTEST_MAIN(TestEpisodeListModal)
#include "tst_episode_list_modal.moc"
