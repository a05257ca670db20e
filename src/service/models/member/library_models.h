#pragma once

// The member's library: its header with the reading goal and favourite book, its shelves, and the
// body that adds books to it.

#include "service/models/book/book_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

struct PagoraGoalModel final
{
    std::optional<qint64> goalSeq;
    std::optional<qint64> goalCount;
    std::optional<QString> goalState;
    std::optional<QString> goalEndedAt;
    std::optional<qint64> pagoraCount;
    std::optional<qint64> pagoraGoalDayRemain;
    std::optional<qint64> pagoraGoalDayPassed;
    std::optional<QString> goalSucessStatus; // the service spells the key "sucess"

    [[nodiscard]] static PagoraGoalModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

struct FavoriteBookModel final
{
    std::optional<QString> comment;
    std::optional<BookModel> contentInfo;

    [[nodiscard]] static FavoriteBookModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

struct LibraryInfoModel final
{
    std::optional<qint64> librarySeq;
    std::optional<QString> memberNickname;
    std::optional<QString> memberThumbUrl;
    std::optional<qint64> followerCount;
    std::optional<qint64> followingCount;
    std::optional<bool> isLibraryOpen;
    std::optional<PagoraGoalModel> pagoraGoal;
    std::optional<bool> isPaid;
    std::optional<FavoriteBookModel> favoriteBook;
    QString libraryMemo; // "" when absent or null; always written
    std::optional<bool> isPreReader; // "Y"/"N"
    std::optional<QString> libraryThumbnail;

    [[nodiscard]] static LibraryInfoModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// A shelf of the library. Older replies name shelves "category"; the reader accepts both.
struct LibraryBookShelfModel final
{
    std::optional<qint64> bookshelfSeq;
    std::optional<QString> bookshelfName;
    std::optional<qint64> bookshelfOrder;
    std::optional<qint64> bookshelfTypeCode;
    std::optional<qint64> bookshelfBookCount;
    std::optional<bool> isShowed;
    std::optional<QList<BookModel>> books; // a list of book ids is read as books with those ids

    [[nodiscard]] static LibraryBookShelfModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// Adds books to the member's library.
struct LibraryBookBody final
{
    QList<QString> books; // always written
    std::optional<bool> certificate; // "Y"/"N"; left out when none

    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
