/*
 * Turns stored texts and models into the plain values a viewer window opens and closes with,
 * touching no state beyond the log. Size and position are read from two separate JSON texts, so
 * one that cannot be used leaves the other in force, and the size is raised to the minimum at the
 * end. The remaining functions stand alone: one maps a file type to a port key, one builds the
 * launch address and one reduces a fractional percent to a whole one.
 */
#include "viewer/window/viewer_geometry.h"

#include "service/log/pagora_log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr qint64 kMaxReadPercent = 100;
// Beyond any desktop: a value past this is not a window's size or place.
constexpr double kMaxCoordinate = 1'000'000;

std::optional<QJsonObject> storedObject(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Absent: none; present but not a whole number: a bad value.
struct Member
{
    bool bad = false;
    std::optional<int> value;
};

// The checks run on the double before the cast, so a fraction or a number too large for an int is
// refused instead of converted: 800 passes, while 800.5, "800" in quotes and 2000000 come back
// bad.
Member wholeNumber(const QJsonObject &object, const QString &key)
{
    if (!object.contains(key))
        return {};
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number
        || std::abs(number) > kMaxCoordinate)
        return {.bad = true};
    return {.value = int(number)};
}

} // namespace

QRect viewerGeometry(const std::optional<QString> &storedSize, const std::optional<QString> &storedPosition,
                     QPoint mainWindowCorner)
{
    int width = kDefaultViewerWidth;
    int height = kDefaultViewerHeight;
    if (const std::optional<QJsonObject> size = storedObject(storedSize)) {
        const Member w = wholeNumber(*size, u"width"_s);
        const Member h = wholeNumber(*size, u"height"_s);
        if (w.bad || h.bad) {
            PagoraLog::info(u"Stored viewer size unreadable; the default size is used"_s);
        } else {
            // A member missing from a readable object takes the minimum, not the default:
            // {"width": 900} opens at 900 by 360, while no stored text at all gives 1080 by 730.
            width = w.value.value_or(kMinViewerWidth);
            height = h.value.value_or(kMinViewerHeight);
        }
    } else if (storedSize) {
        PagoraLog::info(u"Stored viewer size unreadable; the default size is used"_s);
    }

    // Both coordinates are needed to leave this corner: {"x": 40} alone changes nothing, as half a
    // position would mix two places.
    QPoint corner = mainWindowCorner;
    if (const std::optional<QJsonObject> position = storedObject(storedPosition)) {
        const Member x = wholeNumber(*position, u"x"_s);
        const Member y = wholeNumber(*position, u"y"_s);
        if (x.value && y.value)
            corner = QPoint(*x.value, *y.value);
        else
            PagoraLog::info(u"Stored viewer position unreadable; the main window's corner is used"_s);
    } else if (storedPosition) {
        PagoraLog::info(u"Stored viewer position unreadable; the main window's corner is used"_s);
    }
    // Also lifts zero and negative stored sizes: 500 by 900 becomes 640 by 900.
    return {corner, QSize(std::max(width, kMinViewerWidth), std::max(height, kMinViewerHeight))};
}

PortKey readerPortKey(const BookModel &book, const EpisodeModel *episode)
{
    if (episode) {
        // An episode without a book, or with a book that has no type, matches neither comic code
        // and gets the story port.
        const std::optional<FileTypeCode> type
            = episode->book ? episode->book->fileTypeCode : std::optional<FileTypeCode>();
        return type == FileTypeCode::storyComic || type == FileTypeCode::storyWebtoon ? PortKey::webtoon
                                                                                      : PortKey::story;
    }
    if (!book.fileTypeCode)
        return PortKey::reader;
    switch (*book.fileTypeCode) {
    case FileTypeCode::docent:
    case FileTypeCode::docentBook:
    case FileTypeCode::objetArtBook: return PortKey::docent;
    case FileTypeCode::pdf:
    case FileTypeCode::pdfReadingBook:
    case FileTypeCode::comics: return PortKey::pdf;
    case FileTypeCode::storyComic:
    case FileTypeCode::storyWebtoon: return PortKey::webtoon;
    default: return PortKey::reader;
    }
}

QUrl readerLaunchUrl(int port, const QString &itemId, const QString &memberSeq)
{
    // Without encoding, an id holding & or = would break up the query: a&b goes out as a%26b.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    return QUrl(u"http://127.0.0.1:"_s + QString::number(port) + u"?bookSeq="_s + encoded(itemId) + u"&memSeq="_s
                    + encoded(memberSeq) + u"&type=BOOK"_s,
                QUrl::StrictMode);
}

qint64 readPercentOf(std::optional<double> locationPercent)
{
    // NaN needs its own test, as it fails both comparisons and would reach the cast. The cast
    // cuts: 99.9 gives 99.
    if (!locationPercent || std::isnan(*locationPercent) || *locationPercent <= 0)
        return 0;
    if (*locationPercent >= double(kMaxReadPercent))
        return kMaxReadPercent;
    return qint64(*locationPercent);
}

} // namespace tindral::viewer
