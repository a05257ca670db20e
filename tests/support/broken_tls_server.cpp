#include "support/broken_tls_server.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace tindral::test {
namespace {

// Test-only self-signed pair (CN intercepting-proxy.invalid), valid for a century. Not trusted
// by any system store, which is the point.
constexpr char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIB4DCCAYWgAwIBAgIUbLlrvW3rCJy1JjAR4/BabO2DUXIwCgYIKoZIzj0EAwIw
RDEjMCEGA1UEAwwaaW50ZXJjZXB0aW5nLXByb3h5LmludmFsaWQxHTAbBgNVBAoM
FFVudHJ1c3RlZCBUZXN0IFByb3h5MCAXDTI2MTIxNjExMDczNFoYDzIxMjYxMTIy
MTEwNzM0WjBEMSMwIQYDVQQDDBppbnRlcmNlcHRpbmctcHJveHkuaW52YWxpZDEd
MBsGA1UECgwUVW50cnVzdGVkIFRlc3QgUHJveHkwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARWWP8fGsRP4Kaz90XRlm5okBUxtyFf2oqezz6ZhHgaaw+qlzoAOMjg
zwP8/1fo+/GahWzHdJ8tGPFdllysGlGVo1MwUTAdBgNVHQ4EFgQUYvGvYpw6crMw
UZBXIMoEhADAHgkwHwYDVR0jBBgwFoAUYvGvYpw6crMwUZBXIMoEhADAHgkwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAjS+t+k4knfXUG3Ev64wZ
Cp3vqMOJnF95feiUym9UNuYCIQCFSTkLXGb32vUY6rAgqRClHCoBDah/eHiUlu80
9oAlvQ==
-----END CERTIFICATE-----
)";
constexpr char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQggWPcKmWvesn3JQaV
Np5Yu13jIi/7jFslu9m8V4MMpdShRANCAARWWP8fGsRP4Kaz90XRlm5okBUxtyFf
2oqezz6ZhHgaaw+qlzoAOMjgzwP8/1fo+/GahWzHdJ8tGPFdllysGlGV
-----END PRIVATE KEY-----
)";

// What a portal or a misconfigured proxy sends back to a TLS client hello.
constexpr char kPlainAnswer[] = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 22\r\n"
                                "Connection: keep-alive\r\n\r\n<html>Bad Request</html>";

} // namespace

BrokenTlsServer::BrokenTlsServer(Mode mode, QObject *parent)
    : QObject(parent)
{
    if (mode == Mode::untrustedCertificate) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(QByteArray(kCertificate), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        // A connection whose handshake the client refuses is never handed out: count it here.
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++m_connections; });
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this, &BrokenTlsServer::accept);
    }
    m_server->listen(QHostAddress::LocalHost, 0);
}

BrokenTlsServer::~BrokenTlsServer() = default;

bool BrokenTlsServer::isListening() const { return m_server->isListening(); }

QString BrokenTlsServer::origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server->serverPort()); }

void BrokenTlsServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        // Answer once the client hello is in, and keep the line open: the client fails on the
        // answer, not on a closed connection.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write(kPlainAnswer);
        });
    }
}

} // namespace tindral::test
