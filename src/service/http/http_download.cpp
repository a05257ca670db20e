#include "service/http/http_download.h"

#include <filesystem>
#include <system_error>

namespace tindral {
namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

DownloadTarget::DownloadTarget(QString destination, DownloadProgress progress)
    : m_destination(std::move(destination))
    , m_progress(std::move(progress))
{
}

DownloadTarget::~DownloadTarget()
{
    if (!m_committed)
        discard();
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
    QFile::remove(partPath());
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
