#pragma once

// A loopback server that an https URL fails against, as it does behind a broken proxy: it either
// answers in plain HTTP (a proxy or portal that does not speak TLS), or speaks TLS with a
// self-signed certificate no client trusts (a proxy that intercepts TLS).

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tindral::test {

class BrokenTlsServer final : public QObject
{
    Q_OBJECT

public:
    enum class Mode { plainHttp, untrustedCertificate };

    explicit BrokenTlsServer(Mode mode, QObject *parent = nullptr);
    ~BrokenTlsServer() override;

    [[nodiscard]] bool isListening() const;
    // "https://127.0.0.1:<port>"
    [[nodiscard]] QString origin() const;
    [[nodiscard]] int connections() const { return m_connections; }

private:
    void accept();

    std::unique_ptr<QTcpServer> m_server;
    int m_connections = 0;
};

} // namespace tindral::test
