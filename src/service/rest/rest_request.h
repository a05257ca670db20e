#pragma once

#include "service/http/http_types.h"
#include "service/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tindral {

// A request that cannot be built as asked: a path argument that cannot stay one segment, a
// header value that is not printable ASCII, no host. Nothing is sent.
class RestArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// One path argument as one percent-encoded segment: "/", "?", "#" and "%" cannot leave it.
// "." and ".." are refused, as no encoding keeps them from acting as dot segments.
[[nodiscard]] QByteArray encodePathSegment(const QString &argument);

// The path pattern with each "{}" replaced by the next argument, encoded as one segment.
[[nodiscard]] QByteArray buildPath(const QByteArray &pattern, const QStringList &arguments);

// One REST call as its area client describes it; built into an HttpRequest against a host.
//
//   RestRequest::get("/v3/viewer/next/{}/", bookId).session()
//   RestRequest::post("/v3/library/bookread/").query("is_update_read_at", true).json(body.toJson()).session()
class RestRequest
{
public:
    template<class... Args>
    [[nodiscard]] static RestRequest get(const char *pattern, const Args &...args)
    {
        return {"GET", pattern, {args...}};
    }
    template<class... Args>
    [[nodiscard]] static RestRequest post(const char *pattern, const Args &...args)
    {
        return {"POST", pattern, {args...}};
    }
    template<class... Args>
    [[nodiscard]] static RestRequest put(const char *pattern, const Args &...args)
    {
        return {"PUT", pattern, {args...}};
    }
    template<class... Args>
    [[nodiscard]] static RestRequest patch(const char *pattern, const Args &...args)
    {
        return {"PATCH", pattern, {args...}};
    }
    template<class... Args>
    [[nodiscard]] static RestRequest del(const char *pattern, const Args &...args)
    {
        return {"DELETE", pattern, {args...}};
    }

    // A host argument: this full host (scheme and authority) instead of the client's base host.
    RestRequest &host(const QString &host);

    // Query entries in call order; an absent value leaves its entry out.
    RestRequest &query(const QString &key, const QString &value);
    RestRequest &query(const QString &key, const char *value) { return query(key, QString::fromUtf8(value)); }
    RestRequest &query(const QString &key, qint64 value) { return query(key, QString::number(value)); }
    RestRequest &query(const QString &key, int value) { return query(key, QString::number(value)); }
    RestRequest &query(const QString &key, bool value)
    {
        return query(key, QString::fromLatin1(value ? "true" : "false"));
    }
    template<class T>
    RestRequest &query(const QString &key, const std::optional<T> &value)
    {
        if (value)
            query(key, *value);
        return *this;
    }

    // Headers in call order; an absent value leaves the header out.
    RestRequest &header(const QByteArray &name, const std::optional<QString> &value);
    // The marker the request interceptor turns into the session header ("true"), or sends as
    // it is ("false").
    RestRequest &session(bool marked = true)
    {
        return header("Session", QString::fromLatin1(marked ? "true" : "false"));
    }
    // The marker the request interceptor turns into the stored user-action id.
    RestRequest &trackingId(bool marked = true)
    {
        return header("Tracking-Id", QString::fromLatin1(marked ? "true" : "false"));
    }

    RestRequest &json(const QJsonObject &body);
    RestRequest &json(const QJsonArray &body);
    // A model writer's output, keys in the order the writer put them.
    RestRequest &json(const json::OrderedObject &body);
    RestRequest &json(const QList<json::OrderedObject> &body);
    // Sent unchanged.
    RestRequest &text(const QString &body);
    RestRequest &form(const HttpFormData &body);

    // The body is a login payload as a whole (its field names do not tell): logs show only its size.
    RestRequest &secretBody();
    // Reads the reply as plain text instead of JSON.
    RestRequest &plainText();
    RestRequest &cancelToken(std::shared_ptr<CancelToken> token);

    // The request against `baseUrl` (or the host argument). Throws RestArgumentError; the
    // fetch helpers call it inside their task, so the task carries the failure.
    [[nodiscard]] HttpRequest build(const QString &baseUrl) const;

private:
    RestRequest(QByteArray method, const char *pattern, const QStringList &arguments);

    QByteArray m_method;
    QByteArray m_pattern;
    QStringList m_arguments;
    std::optional<QString> m_host;
    QList<QPair<QString, QString>> m_query;
    QList<QPair<QByteArray, QString>> m_headers;
    HttpBody m_body;
    bool m_secretBody = false;
    ResponseType m_responseType = ResponseType::json;
    std::shared_ptr<CancelToken> m_cancelToken;
};

} // namespace tindral
