/*
 * Reads reply envelopes whose payload type varies, leaving the payload to a reader the caller
 * passes in. Each fromJson() fills the fixed fields through the json helpers and hands the reader
 * the raw payload value, or each element in the case of a list. Fields are optional, so a missing
 * key stays distinguishable from zero or an empty text. A field of the wrong JSON type throws, and
 * no partly filled model is returned.
 */
#pragma once

// The generic envelopes the service wraps its replies in.

#include "service/json/json_fields.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tindral {

// {RESP_CD, RESP_MSG, RESP_DATA} of the older endpoints.
template<class T>
struct BaseResponseModel
{
    std::optional<qint64> respCd;
    std::optional<QString> respMsg;
    // None covers both an absent key and JSON null; the two can't be told apart after reading.
    std::optional<T> respData;

    // `reader` takes the RESP_DATA value and is not called when it is absent or null.
    static BaseResponseModel fromJson(const QJsonObject &json, const std::function<T(const QJsonValue &)> &reader)
    {
        BaseResponseModel model;
        model.respCd = json::readInt(json, QStringLiteral("RESP_CD"));
        model.respMsg = json::readString(json, QStringLiteral("RESP_MSG"));
        const QJsonValue data = json.value(QStringLiteral("RESP_DATA"));
        if (!json::isNone(data))
            model.respData = reader(data);
        return model;
    }

    QJsonObject toJson(const std::function<QJsonValue(const T &)> &writer) const
    {
        QJsonObject json;
        json::put(json, QStringLiteral("RESP_CD"), respCd);
        json::put(json, QStringLiteral("RESP_MSG"), respMsg);
        // The writer runs only when there is data. If it returns null or undefined, the key is
        // left out and reads back as none.
        if (respData)
            json::putValue(json, QStringLiteral("RESP_DATA"), writer(*respData));
        return json;
    }
};

// One page of a paged list; the paging loops stop when `next` is none.
template<class T>
struct BaseListModel
{
    std::optional<qint64> timestamp;
    std::optional<qint64> count;
    std::optional<qint64> totalHighlightCount;
    std::optional<QString> next;
    // None when the key is absent or null, while an empty page gives an empty list; check before
    // dereferencing.
    std::optional<QList<T>> results;
    std::optional<QString> previous;

    // Tests presence only: an empty text in next still counts as a further page.
    [[nodiscard]] bool isLastPage() const { return !next.has_value(); }

    static BaseListModel fromJson(const QJsonObject &json, const std::function<T(const QJsonValue &)> &reader)
    {
        BaseListModel model;
        model.timestamp = json::readInt(json, QStringLiteral("timestamp"));
        model.count = json::readInt(json, QStringLiteral("count"));
        model.totalHighlightCount = json::readInt(json, QStringLiteral("total_highlight_count"));
        model.next = json::readString(json, QStringLiteral("next"));
        // The reader is called once per element, in order. An exception from it abandons the whole
        // page, not just that element.
        model.results = json::readList(json, QStringLiteral("results"), reader);
        model.previous = json::readString(json, QStringLiteral("previous"));
        return model;
    }
};

// The envelope of library replies.
template<class T>
struct BaseLibraryModel
{
    std::optional<qint64> timestamp;
    std::optional<qint64> count;
    std::optional<QString> next;
    // One value read as a whole, unlike the element-by-element results of BaseListModel.
    std::optional<T> contentInfo;
    std::optional<qint64> libraryBookCount;

    static BaseLibraryModel fromJson(const QJsonObject &json, const std::function<T(const QJsonValue &)> &reader)
    {
        BaseLibraryModel model;
        model.timestamp = json::readInt(json, QStringLiteral("timestamp"));
        model.count = json::readInt(json, QStringLiteral("count"));
        model.next = json::readString(json, QStringLiteral("next"));
        const QJsonValue info = json.value(QStringLiteral("content_info"));
        // The guard keeps the reader from seeing null or undefined, so it need not handle them.
        if (!json::isNone(info))
            model.contentInfo = reader(info);
        model.libraryBookCount = json::readInt(json, QStringLiteral("library_book_count"));
        return model;
    }
};

struct BaseMessageModel
{
    std::optional<QString> code;
    std::optional<QString> resultCode;
    std::optional<QString> message;
    std::optional<QList<QString>> books;

    static BaseMessageModel fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;
    // Compares member by member, so books as none and books as an empty list are unequal.
    bool operator==(const BaseMessageModel &) const = default;
};

// The "errors" object of error bodies.
struct Errors
{
    std::optional<qint64> code; // 700: the login has expired
    std::optional<QString> message;

    static Errors fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const Errors &) const = default;
};

} // namespace tindral
