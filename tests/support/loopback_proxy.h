#pragma once

// A tiny HTTP forward proxy on loopback for proxy-routing tests: it takes absolute-form
// requests ("GET http://127.0.0.1:<port>/path HTTP/1.1"), records each target and forwards
// the request to it. No CONNECT, so plain http targets only.

#include <QString>
#include <QStringList>

#include <memory>

namespace tindral::test {

class LoopbackProxy
{
public:
    LoopbackProxy();
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy &) = delete;
    LoopbackProxy &operator=(const LoopbackProxy &) = delete;

    [[nodiscard]] quint16 port() const;
    // "127.0.0.1:<port>", the form of the proxy value.
    [[nodiscard]] QString value() const;
    // The absolute URLs it forwarded, in order.
    [[nodiscard]] QStringList targets() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace tindral::test
