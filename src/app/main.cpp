#include "service/container/container.h"
#include "service/log/pagora_log.h"
#include "storage/pref_helper.h"

#include <QGuiApplication>

#include <exception>

using namespace tindral;

int main(int argc, char *argv[])
{
    // Names first: every application-support path is resolved from them.
    QGuiApplication::setOrganizationName(QStringLiteral("pagora"));
    QGuiApplication::setApplicationName(QStringLiteral("tindral"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TINDRAL_VERSION));
    QGuiApplication app(argc, argv);

    Container container;
    auto &prefs = container.put(std::make_unique<storage::PrefHelper>());
    try {
        prefs.init();
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Preferences could not be loaded"), {.error = QString::fromUtf8(e.what())});
        return 1;
    }
    prefs.setAppVersion(QGuiApplication::applicationVersion());
    PagoraLog::info(QStringLiteral("started %1 (env %2)").arg(QGuiApplication::applicationVersion(), prefs.getEnv()));
    return 0;
}
