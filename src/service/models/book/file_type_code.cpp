/*
 * Translates a content kind between its enum value, name, service code and books folder. The name
 * and code tables run parallel to the enum, so the enum value is the index of its entry. Unknown
 * codes and kinds are refused with an exception where a service code is involved, while the folder
 * lookup falls back.
 */
#include "service/models/book/file_type_code.h"

#include <QStringList>

#include <stdexcept>

namespace tindral {
namespace {

constexpr std::array kFileTypeNames{"none",         "epub",       "pdf",          "pdfReadingBook", "epubReadingBook",
                                    "chatBook",     "docent",     "comics",       "webtoon",        "epubAudioBook",
                                    "mp3AudioBook", "docentBook", "objetArtBook", "objetMovieBook", "storyComic",
                                    "storyWebtoon"};
static_assert(enums::covers(kFileTypeNames, kFileTypeCodeCount));
// Position is the enum index, so the order must follow the enum: pdfReadingBook has index 3 and so
// code 849.
constexpr std::array kFileTypeCodes{0, 288, 290, 849, 850, 877, 880, 883, 893, 901, 902, 905, 906, 907, 911, 912};
static_assert(enums::covers(kFileTypeCodes, kFileTypeCodeCount));

} // namespace

QString enumName(FileTypeCode v) { return enums::nameFrom(kFileTypeNames, v); }

int serviceCode(FileTypeCode v)
{
    // A negative value turns into a huge unsigned number, so one comparison catches both ends.
    const auto index = static_cast<std::size_t>(v);
    if (index >= kFileTypeCodes.size()) {
        // No code stands for an unknown kind: sending a made-up one would mislabel the content.
        throw std::invalid_argument(QStringLiteral("`%1` is not a FileTypeCode index (0 to %2)")
                                        .arg(static_cast<int>(v))
                                        .arg(kFileTypeCodeCount - 1)
                                        .toStdString());
    }
    return kFileTypeCodes[index];
}

std::optional<FileTypeCode> fileTypeCodeFromJson(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // Codes arrive as JSON numbers: 290 matches at index 2 and gives pdf, while 290.5 or the text
    // "290" matches nothing and goes on to the throw.
    if (value.isDouble()) {
        for (int i = 0; i < kFileTypeCodeCount; ++i) {
            if (value.toDouble() == kFileTypeCodes[std::size_t(i)])
                return static_cast<FileTypeCode>(i);
        }
    }
    QStringList codes;
    for (int code : kFileTypeCodes)
        codes << QString::number(code);
    // Seventeen digits keep a near miss from being printed as a supported code.
    QString shown = value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : value.toVariant().toString();
    throw std::invalid_argument(QStringLiteral("`%1` is not one of the supported values: %2")
                                    .arg(shown, codes.join(QStringLiteral(", ")))
                                    .toStdString());
}

QString folderName(FileTypeCode v)
{
    // Kinds without a case, audio books among them, share the epub folder.
    switch (v) {
    case FileTypeCode::storyComic:
    case FileTypeCode::storyWebtoon: return QStringLiteral("image");
    case FileTypeCode::pdf:
    case FileTypeCode::pdfReadingBook:
    case FileTypeCode::comics: return QStringLiteral("pdf");
    default: return QStringLiteral("epub");
    }
}

std::optional<FileTypeCode> fileTypeCodeFromIndex(int index)
{
    if (index < 0 || index >= kFileTypeCodeCount)
        return std::nullopt;
    return static_cast<FileTypeCode>(index);
}

} // namespace tindral
