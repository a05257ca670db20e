#pragma once

// What the installer tests share: an application-support folder inside a temporary root (so the
// voices, which go beside it, stay in the root too), a real preference store, the fake install
// host on loopback and a recording of the splash progress.

#include "library/install/install_host.h"
#include "library/install/reader_installer.h"
#include "platform/app_paths.h"
#include "service/http/http_client.h"
#include "service/neighbours/session_preferences.h"
#include "shell/state/splash_progress.h"
#include "storage/pref_helper.h"
#include "support/fake_install_host.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace tindral::test {

// One change of the splash screen's status or percentage, with the status at that moment.
struct SplashStep
{
    shell::AppUpdateStatus status;
    int percent;
    bool percentChanged;
};

struct InstallFixture
{
    // Without `withInstallHost` the install host is the container's own: the configured one.
    explicit InstallFixture(bool withInstallHost = true)
    {
        support = QDir(root.path()).filePath(QStringLiteral("support"));
        platform::setAppSupportDirOverride(support);
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init();
        container.registerRef<SessionPreferences>(*prefs);
        HttpClientSettings settings{.connectTimeout = std::chrono::seconds(3),
                                    .transferTimeout = std::chrono::seconds(3)};
        settings.retryDelay = recordingDelay(delays);
        container.put(std::make_unique<HttpClientSettings>(settings));
        if (withInstallHost)
            container.put(std::make_unique<InstallHost>(
                InstallHost{service.baseUrl(FakeHost::install), /*plainHttpAllowed=*/true}));

        auto &status = container.read<shell::AppUpdateStatusState>();
        auto &percent = container.read<shell::FileDownloadPercentState>();
        QObject::connect(&status, &shell::AppUpdateStatusState::changed, &context, [this, &status, &percent] {
            steps.append({status.value(), percent.value(), false});
        });
        QObject::connect(&percent, &shell::FileDownloadPercentState::changed, &context, [this, &status](int value) {
            steps.append({status.value(), value, true});
        });
    }
    ~InstallFixture() { platform::setAppSupportDirOverride({}); }

    library::ReaderInstaller &readers() { return container.read<library::ReaderInstaller>(); }
    [[nodiscard]] QString path(const QString &relative) const { return QDir(support).filePath(relative); }

    // Every file below the root whose name matches, hidden ones included.
    [[nodiscard]] QStringList filesNamed(const QStringList &patterns) const
    {
        QStringList found;
        QDirIterator it(root.path(), patterns, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
    // The names directly below `folder`, hidden ones included.
    [[nodiscard]] static QStringList entriesOf(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    [[nodiscard]] int requestsTo(const QString &path) const
    {
        return int(service.requests(FakeHost::install, path).size());
    }
    // The percentages written while the splash showed `status`.
    [[nodiscard]] QList<int> percentsDuring(shell::AppUpdateStatus during) const
    {
        QList<int> percents;
        for (const SplashStep &step : steps) {
            if (step.percentChanged && step.status == during)
                percents.append(step.percent);
        }
        return percents;
    }
    [[nodiscard]] QList<shell::AppUpdateStatus> statuses() const
    {
        QList<shell::AppUpdateStatus> seen;
        for (const SplashStep &step : steps) {
            if (!step.percentChanged)
                seen.append(step.status);
        }
        return seen;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    [[nodiscard]] static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    QString support;
    FakeService service;
    Container container;
    storage::PrefHelper *prefs = nullptr;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    QList<SplashStep> steps;
    QObject context;
};

} // namespace tindral::test
