#pragma once

#include <QString>

#include <array>

namespace tindral::viewer {

// The six ports of the local content server, in the order of its port map.
enum class PortKey { local, docent, reader, pdf, story, webtoon };
inline constexpr int kPortKeyCount = 6;
inline constexpr std::array<PortKey, kPortKeyCount> kAllPortKeys{PortKey::local, PortKey::docent, PortKey::reader,
                                                                 PortKey::pdf,   PortKey::story,  PortKey::webtoon};

// The port map's keys: "local", "docent", "reader", "pdf", "story", "webtoon".
[[nodiscard]] QString portKeyName(PortKey key);

// Where a port starts, and the range its replacement is drawn from when that port is busy.
// A start of 0 lets the system pick a free port (tests).
struct PortRule
{
    int start = 0;
    int fallbackBase = 0;
    int fallbackSpan = 1;
};

// One side's values of the six ports: the port map.
struct ServerPorts
{
    std::array<int, kPortKeyCount> values{};

    [[nodiscard]] int value(PortKey key) const { return values[size_t(key)]; }
    void setValue(PortKey key, int port) { values[size_t(key)] = port; }
    [[nodiscard]] bool contains(int port) const;
    // "{local: 24301, docent: 51000, reader: 52000, pdf: 53000, story: 54000, webtoon: 55000}"
    [[nodiscard]] QString toString() const;
    friend bool operator==(const ServerPorts &, const ServerPorts &) = default;
};

struct PortPlan
{
    std::array<PortRule, kPortKeyCount> rules{};

    // local 24301 (then 24300 + 0..99), docent 51000, reader 52000, pdf 53000, story 54000,
    // webtoon 55000 (each then its base + 0..999).
    [[nodiscard]] static PortPlan standard();
    [[nodiscard]] const PortRule &rule(PortKey key) const { return rules[size_t(key)]; }
    [[nodiscard]] ServerPorts startPorts() const;
};

// A replacement port from the rule's range, drawn from a cryptographically secure source.
[[nodiscard]] int drawReplacementPort(const PortRule &rule);

} // namespace tindral::viewer
