#pragma once

// Bookmarks, saving note and last page of books read in the PDF reader.

#include "service/json/ordered_json.h"
#include "service/models/annotation_fields.h"
#include "service/models/base/row_values.h"
#include "service/models/viewer/viewer_annotation_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

struct PdfBookmark final
{
    std::optional<qint64> bookmarkSeq;
    std::optional<QString> bookSeq;
    std::optional<qint64> memSeq;
    std::optional<qint64> librarySeq;
    std::optional<qint64> chapterindex;
    std::optional<QString> positionbook;
    std::optional<QString> positionchapter;
    std::optional<QString> description;
    std::optional<QString> chaptertitle;
    std::optional<QString> createddate;
    std::optional<qint64> deviceDate;
    std::optional<bool> deleteYn; // "Y"/"N"
    std::optional<qint64> updated; // seconds
    std::optional<bool> isPushed;

    struct Changes
    {
        std::optional<QString> bookSeq;
        std::optional<bool> deleteYn;
        std::optional<qint64> deviceDate;
        std::optional<qint64> memSeq;
        std::optional<qint64> updated;
    };
    using RowUpdates = PdfBookmarkRowUpdates;

    [[nodiscard]] static PdfBookmark fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // Always marked pushed.
    [[nodiscard]] PdfBookmark copyWith(const Changes &changes = {}) const;
    [[nodiscard]] Companion toCompanion(const RowUpdates &updates = {}) const;
    [[nodiscard]] static PdfBookmark fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

// Body and reply of the PDF bookmark upload.
struct ViewerPdfBookmarkModel final
{
    std::optional<QList<PdfBookmark>> bookmarks;

    [[nodiscard]] static ViewerPdfBookmarkModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The service's position, time and bookmarks of a PDF book.
struct ViewerPdfSavingNoteModel final
{
    std::optional<History> location;
    std::optional<qint64> updated;
    std::optional<QList<PdfBookmark>> bookmark;

    [[nodiscard]] static ViewerPdfSavingNoteModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// Body and reply of the last-page upload.
struct ViewerPdfLastPageModel final
{
    std::optional<QString> bookSeq;
    std::optional<QString> location;
    std::optional<QString> lastDateMs; // milliseconds as decimal text

    [[nodiscard]] static ViewerPdfLastPageModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
