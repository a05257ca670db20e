#pragma once

// The built client as a process of its own, offscreen, on the fake service, in private folders:
// its application-support folder, its runtime folder (where its link socket lives) and its
// configuration. Several clients started from one ClientProcesses share them, as two starts by
// one user do.

#include "support/fake_service.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tindral::test {

class ClientProcesses
{
public:
    explicit ClientProcesses(const FakeService &service)
        : m_hosts(service)
    {
        // The runtime folder must be the user's own and private, as the desktop makes it.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("PAGORA_HOSTS_FILE"), m_hosts.path());
    }

    ~ClientProcesses()
    {
        for (const std::unique_ptr<QProcess> &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(15000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Started with the arguments and any extra environment; its output is merged and kept.
    QProcess &start(const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = m_environment;
        for (const QString &key : extra.keys())
            environment.insert(key, extra.value(key));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TINDRAL_CLIENT_BINARY), arguments);
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // The socket the running client answers on.
    [[nodiscard]] QString socketPath() const { return m_runtime.filePath(QStringLiteral("tindral-links")); }
    [[nodiscard]] QString runtimePath() const { return m_runtime.path(); }

private:
    HostsFileOverride m_hosts;
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Everything a process printed so far (read without waiting).
class ProcessOutput
{
public:
    explicit ProcessOutput(QProcess &process)
        : m_process(process)
    {
    }
    const QByteArray &text()
    {
        m_text += m_process.readAll();
        return m_text;
    }
    [[nodiscard]] int count(const QByteArray &needle) { return int(text().count(needle)); }

private:
    QProcess &m_process;
    QByteArray m_text;
};

} // namespace tindral::test
