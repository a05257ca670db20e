#pragma once

// Requests that the service's pages in the main web view send through the page script channel.
// The pages are loose about types; the readers accept a single id for a list and "Y"/"y" texts
// for flags.

#include "service/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

// One book entry of a message.
struct MsgBooksModel final
{
    std::optional<QString> bookSeq;
    std::optional<QString> episodeUuid;
    std::optional<bool> isSeries;
    std::optional<qint64> fileTypeCode; // the raw service code, not decoded
    std::optional<qint64> fileSize;
    std::optional<bool> isEpisode; // the entry stands for all episodes of the book

    [[nodiscard]] static MsgBooksModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// The parameter object of a message.
struct MessageModel final
{
    std::optional<QString> id;
    std::optional<QList<QString>> bookSeq;
    std::optional<QList<QString>> episodeUuid;
    std::optional<QList<MsgBooksModel>> books;
    std::optional<QString> type;
    std::optional<QString> ref;
    std::optional<QString> sort;
    std::optional<qint64> page;
    std::optional<qint64> size;
    std::optional<QString> location;
    std::optional<QString> url;
    std::optional<qint64> seriesMasterSeq;
    std::optional<QString> episodeMasterSeq;
    std::optional<QString> contentSeq;
    std::optional<bool> isSeries;
    std::optional<bool> isEpisode;
    std::optional<QString> librarySeq;
    std::optional<QJsonObject> body; // passed on uninterpreted

    [[nodiscard]] static MessageModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// One message: the function to run and its parameter.
struct WebMessageModel final
{
    std::optional<QString> function; // a WebMessageType name
    std::optional<MessageModel> parameter;

    [[nodiscard]] static WebMessageModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

} // namespace tindral
