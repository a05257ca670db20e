/*
 * Splits both texts at the dots and lets the first unequal part decide, compared as numbers, so
 * that 1.10.0 is newer than 1.9.0.
 */
#include "shell/compare_version.h"

#include <QStringList>

namespace tindral::shell {
namespace {

constexpr int kComparedParts = 3;

int partValue(const QStringList &parts, int index)
{
    bool ok = false;
    const int value = parts.at(index).toInt(&ok);
    // A suffix spoils the whole part: "3-rc" counts as 0, not 3.
    return ok ? value : 0;
}

} // namespace

int compareVersion(const QString &first, const QString &second)
{
    if (first == second)
        return 0;
    const QStringList a = first.split(QLatin1Char('.'));
    const QStringList b = second.split(QLatin1Char('.'));
    if (a.size() < kComparedParts || b.size() < kComparedParts)
        return 0;
    for (int i = 0; i < kComparedParts; ++i) {
        const int left = partValue(a, i);
        const int right = partValue(b, i);
        if (left != right)
            return left > right ? -1 : 1;
    }
    return 0;
}

} // namespace tindral::shell
