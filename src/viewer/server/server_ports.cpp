/*
 * Holds the starting port of each server and the range its replacement comes from.
 * PortPlan::standard gives the rules, startPorts turns them into the first port map, and
 * drawReplacementPort picks another number from one rule. The arrays are indexed by the PortKey
 * value, so the enumerators, kAllPortKeys and kPortKeyCount must change together.
 */
#include "viewer/server/server_ports.h"

#include <QRandomGenerator>
#include <QStringList>

namespace tindral::viewer {
namespace {

constexpr int kLocalStart = 24301;
constexpr int kLocalFallbackBase = 24300;
constexpr int kLocalFallbackSpan = 100;
constexpr int kReaderFallbackSpan = 1000;

} // namespace

QString portKeyName(PortKey key)
{
    switch (key) {
    case PortKey::local: return QStringLiteral("local");
    case PortKey::docent: return QStringLiteral("docent");
    case PortKey::reader: return QStringLiteral("reader");
    case PortKey::pdf: return QStringLiteral("pdf");
    case PortKey::story: return QStringLiteral("story");
    case PortKey::webtoon: return QStringLiteral("webtoon");
    }
    // Reached only by a value that is no enumerator.
    return {};
}

bool ServerPorts::contains(int port) const
{
    for (const int value : values) {
        if (value == port)
            return true;
    }
    return false;
}

QString ServerPorts::toString() const
{
    QStringList entries;
    for (const PortKey key : kAllPortKeys)
        entries << portKeyName(key) + QStringLiteral(": ") + QString::number(value(key));
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

PortPlan PortPlan::standard()
{
    PortPlan plan;
    // The range is 24300 to 24399 and includes the start port, so a draw can return the port that
    // was busy.
    plan.rules[size_t(PortKey::local)] = {kLocalStart, kLocalFallbackBase, kLocalFallbackSpan};
    // The bases lie 1000 apart with a span of 1000, so this range ends at 51999 and no two ranges
    // overlap.
    plan.rules[size_t(PortKey::docent)] = {51000, 51000, kReaderFallbackSpan};
    plan.rules[size_t(PortKey::reader)] = {52000, 52000, kReaderFallbackSpan};
    plan.rules[size_t(PortKey::pdf)] = {53000, 53000, kReaderFallbackSpan};
    plan.rules[size_t(PortKey::story)] = {54000, 54000, kReaderFallbackSpan};
    plan.rules[size_t(PortKey::webtoon)] = {55000, 55000, kReaderFallbackSpan};
    return plan;
}

ServerPorts PortPlan::startPorts() const
{
    ServerPorts ports;
    for (const PortKey key : kAllPortKeys)
        ports.setValue(key, rule(key).start);
    return ports;
}

int drawReplacementPort(const PortRule &rule)
{
    // A span of zero or less counts as 1, which always gives the base.
    const int span = rule.fallbackSpan > 0 ? rule.fallbackSpan : 1;
    // bounded leaves out its upper limit: base 52000 with span 1000 gives 52000 to 52999.
    return rule.fallbackBase + int(QRandomGenerator::system()->bounded(span));
}

} // namespace tindral::viewer
