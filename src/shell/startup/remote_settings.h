#pragma once

#include "service/container/container.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::shell {

// The remote settings document of the install host, fetched on demand and held for the rest of the
// run once one fetch has succeeded. A failed fetch holds nothing, so the next caller tries again.
// Whoever needs the document early without waiting for it registers for it with whenHeld.
class RemoteSettings final
{
public:
    static constexpr auto kPath = "/tindral/settings.json";
    static constexpr int kTimeoutMillis = 10000;
    static constexpr auto kSentryTransactionKey = "sentry_transaction";
    static constexpr auto kMemSeqKey = "mem_seq";
    static constexpr auto kProxyKey = "proxy";

    struct Reply
    {
        int status = 0; // 0 when no reply arrived
        QByteArray body;
    };
    using Fetch = std::function<QCoro::Task<Reply>()>;
    using Listener = std::function<void(const QJsonObject &)>;

    explicit RemoteSettings(Fetch fetch);

    // A GET of the document with a plain client: no interceptor, no session or tracking headers,
    // no retry. `installHost` is read at each fetch.
    [[nodiscard]] static Fetch httpFetch(std::function<QString()> installHost);

    // `fetchRemoteSettings`: the document, or none after any failure (not logged).
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>> fetchRemoteSettings();
    // `isSentryTransactionEnabled`: true only for the boolean true under "sentry_transaction".
    [[nodiscard]] QCoro::Task<bool> isSentryTransactionEnabled();

    [[nodiscard]] std::optional<QJsonObject> held() const { return m_shared->document; }
    // Calls `listener` once with the document: at once when one is held, else as soon as a fetch
    // holds one, before that fetch answers its caller.
    void whenHeld(Listener listener);

private:
    // Outlives this object while a fetch is under way.
    struct Shared
    {
        std::optional<QJsonObject> document;
        QList<Listener> listeners;
    };

    Fetch m_fetch;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tindral::shell
