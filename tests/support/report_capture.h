#pragma once

// Captures what a reporting client would send, parsed back from its envelopes.

#include "platform/report_transport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <memory>

namespace tindral::test {

struct SentEnvelope
{
    QJsonObject header;
    QJsonObject itemHeader;
    QJsonObject payload;

    [[nodiscard]] QString itemType() const { return itemHeader.value(QStringLiteral("type")).toString(); }
    [[nodiscard]] QJsonObject traceContext() const
    {
        return payload.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("trace")).toObject();
    }
};

inline SentEnvelope parseEnvelope(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    SentEnvelope envelope;
    if (lines.size() < 3)
        return envelope;
    envelope.header = QJsonDocument::fromJson(lines.at(0)).object();
    envelope.itemHeader = QJsonDocument::fromJson(lines.at(1)).object();
    envelope.payload = QJsonDocument::fromJson(lines.at(2)).object();
    return envelope;
}

// The transport keeps a shared list so the test can read it after handing the transport over.
class CapturingTransport final : public platform::ReportTransport
{
public:
    explicit CapturingTransport(std::shared_ptr<QList<SentEnvelope>> sent)
        : m_sent(std::move(sent))
    {
    }
    void send(const QByteArray &envelope) override { m_sent->append(parseEnvelope(envelope)); }

private:
    std::shared_ptr<QList<SentEnvelope>> m_sent;
};

} // namespace tindral::test
