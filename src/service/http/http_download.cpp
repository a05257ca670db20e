#include "service/http/http_download.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace tindral {
namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The part files of this process's transfers that have not ended. One client runs per member,
// so any other part file of a destination was left by a transfer that will never end.
std::mutex g_liveMutex;
QSet<QString> g_liveParts;

// Removes what transfers to `destination` left behind when the client stopped mid-way (older
// versions named it `<destination>.part`).
void removeLeftOverParts(const QString &destination)
{
    const QFileInfo info(destination);
    const QRegularExpression ours(
        QStringLiteral("^%1(\\.[0-9a-f]{32})?\\.part$").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder = info.dir();
    const std::lock_guard lock(g_liveMutex);
    for (const QString &name : folder.entryList({info.fileName() + QStringLiteral("*.part")}, QDir::Files)) {
        const QString path = folder.filePath(name);
        if (ours.match(name).hasMatch() && !g_liveParts.contains(path))
            QFile::remove(path);
    }
}

} // namespace

DownloadTarget::DownloadTarget(QString destination, DownloadProgress progress)
    : m_destination(std::move(destination))
    , m_partPath(m_destination + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128)
                 + QLatin1String(kPartSuffix))
    , m_progress(std::move(progress))
{
    const std::lock_guard lock(g_liveMutex);
    g_liveParts.insert(m_partPath);
}

DownloadTarget::~DownloadTarget()
{
    if (!m_committed)
        discard();
    {
        const std::lock_guard lock(g_liveMutex);
        g_liveParts.remove(m_partPath);
    }
    removeLeftOverParts(m_destination);
}

bool DownloadTarget::restart(qint64 total)
{
    m_received = 0;
    m_total = total;
    m_error.clear();
    m_part.close();
    m_part.setFileName(partPath());
    // Unbuffered: a reported chunk is in the file, not in a buffer of ours.
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("open"));
    return true;
}

bool DownloadTarget::append(const QByteArray &chunk)
{
    if (!m_part.isOpen())
        return fail(QStringLiteral("write"));
    if (m_part.write(chunk) != chunk.size())
        return fail(QStringLiteral("write"));
    m_received += chunk.size();
    // A body longer than its declared length: the length was wrong, so it is unknown.
    if (m_total >= 0 && m_received > m_total)
        m_total = -1;
    if (m_progress)
        m_progress(m_received, m_total);
    return true;
}

bool DownloadTarget::commit()
{
    if (!m_part.isOpen())
        return fail(QStringLiteral("complete"));
    m_part.close();
    if (m_part.error() != QFileDevice::NoError)
        return fail(QStringLiteral("close"));
    // A rename over the old file: the destination is either the old file or the whole new one.
    std::error_code error;
    std::filesystem::rename(nativePath(partPath()), nativePath(m_destination), error);
    if (error) {
        m_error = QStringLiteral("Could not move the download onto %1: %2")
                      .arg(m_destination, QString::fromStdString(error.message()));
        return false;
    }
    m_committed = true;
    return true;
}

void DownloadTarget::discard()
{
    m_part.close();
    if (!m_committed)
        QFile::remove(m_partPath);
}

bool DownloadTarget::fail(const QString &what)
{
    m_error = QStringLiteral("Could not %1 %2: %3").arg(what, partPath(), m_part.errorString());
    return false;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
            || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

} // namespace tindral
