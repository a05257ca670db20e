#pragma once

// The kinds of content the service sells.

#include "service/enums/enum_names.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tindral {

// Stored by index in the book and episode tables; sent as the service code. Append only.
enum class FileTypeCode {
    none,
    epub,
    pdf,
    pdfReadingBook,
    epubReadingBook,
    chatBook,
    docent,
    comics,
    webtoon,
    epubAudioBook,
    mp3AudioBook,
    docentBook,
    objetArtBook,
    objetMovieBook,
    storyComic,
    storyWebtoon,
};
inline constexpr int kFileTypeCodeCount = enums::countOf<FileTypeCode>();

// "epub"; empty for a value outside the enum.
[[nodiscard]] QString enumName(FileTypeCode v);
// Throws std::invalid_argument for a value outside the enum: no code stands for an unknown kind.
[[nodiscard]] int serviceCode(FileTypeCode v);
// JSON null gives none; an unknown code throws std::invalid_argument naming the supported codes.
[[nodiscard]] std::optional<FileTypeCode> fileTypeCodeFromJson(const QJsonValue &value);
// The folder of the books folder that holds the kind; a value outside the enum reads as epub.
[[nodiscard]] QString folderName(FileTypeCode v);
// Index as stored in the database; out-of-range indexes give none.
[[nodiscard]] std::optional<FileTypeCode> fileTypeCodeFromIndex(int index);

} // namespace tindral
