/*
 * Assembles the user-action id from the clock and the stored uuid, and saves it before returning
 * it.
 */
#include "shell/startup/user_act_id.h"

#include "storage/pref_helper.h"

namespace tindral::shell {
namespace {
constexpr auto kPrefix = "ma2.";
}

QString formatUserActId(qint64 millis, const QString &uuidWithoutDashes)
{
    return QLatin1String(kPrefix) + QString::number(millis) + QLatin1Char('.') + uuidWithoutDashes;
}

QString createUserActId(storage::PrefHelper &prefs, const std::function<qint64()> &nowMicros)
{
    QString uuid = prefs.getUUID().value_or(QString());
    uuid.remove(QLatin1Char('-'));
    // Plain division rounds toward zero, so negative values take another path: -1500 gives -((1500
    // + 999) / 1000) = -2, while 1500 gives 1.
    const qint64 micros = nowMicros();
    // Floor, also for instants before the epoch.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const QString id = formatUserActId(millis, uuid);
    prefs.setUserActId(id);
    return id;
}

} // namespace tindral::shell
