#pragma once

// Where a download's body goes: a part file of its own next to the destination
// (`<destination>.<random>.part`), moved onto it only when the transfer completed. A transfer that
// breaks off never leaves a half file under the real name, and two transfers to one destination
// (covers of one book) never write, move or remove each other's part file.

#include <QFile>
#include <QString>
#include <QUrl>

#include <functional>

namespace tindral {

// Bytes written so far in the current attempt, and the length the server declared (-1 when it
// sent none). Called on the UI thread once per chunk; `received` never exceeds a known `total`.
// A retry starts again from 0.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// The part file of one download, shared by every attempt of it and by no other download.
class DownloadTarget final
{
public:
    static constexpr auto kPartSuffix = ".part";

    DownloadTarget(QString destination, DownloadProgress progress);
    // Removes the part file unless it was committed.
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget &) = delete;
    DownloadTarget &operator=(const DownloadTarget &) = delete;

    [[nodiscard]] const QString &destination() const { return m_destination; }
    [[nodiscard]] const QString &partPath() const { return m_partPath; }

    // Starts an attempt: the part file is (re)created empty. `total` is the declared length, or -1.
    [[nodiscard]] bool restart(qint64 total);
    // Writes one chunk of the current attempt and reports progress.
    [[nodiscard]] bool append(const QByteArray &chunk);
    // Moves the complete part file onto the destination, replacing any file there.
    [[nodiscard]] bool commit();
    // Drops this transfer's part file; the destination and other transfers' files are left as they were.
    void discard();
    [[nodiscard]] const QString &errorString() const { return m_error; }
    // Bytes written in the current attempt.
    [[nodiscard]] qint64 received() const { return m_received; }

private:
    bool fail(const QString &what);

    QString m_destination;
    QString m_partPath;
    DownloadProgress m_progress;
    QFile m_part;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_committed = false;
    QString m_error;
};

// http or https with a host: the only addresses a download fetches. Qt would also read file:,
// qrc: and data: addresses, and the addresses come from the service.
[[nodiscard]] bool isWebUrl(const QUrl &url);

} // namespace tindral
