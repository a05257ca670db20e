#pragma once

// The lines one developer test handler writes: each goes to the debug log (discarded by the
// logging convention) and is kept, so that a caller can read what the handler reported.

#include "service/http/http_types.h"
#include "service/log/pagora_log.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace tindral::devtools {

class DebugLines final
{
public:
    void add(const QString &line)
    {
        PagoraLog::debug(line);
        m_lines.append(line);
    }
    // The caught failure of a REST test: the error, then the reply body of an HTTP failure.
    void failed(const std::exception &failure)
    {
        add(QStringLiteral("Error: ") + QString::fromUtf8(failure.what()) + QStringLiteral("\nStack: "));
        if (const auto *http = dynamic_cast<const HttpRequestError *>(&failure))
            add(QStringLiteral("data ")
                + (http->response() ? QString::fromUtf8(http->response()->rawBody) : QStringLiteral("null")));
    }
    void failedUnknown() { add(QStringLiteral("Error: unknown failure\nStack: ")); }
    // A failure that would otherwise end the process: at error level, so the crash reporter still
    // gets it, and kept as a line too.
    void fatal(const QString &handler, const QString &error)
    {
        const QString line = handler + QStringLiteral(" failed: ") + error;
        PagoraLog::error(line, LogDetails{error, {}, {}});
        m_lines.append(line);
    }
    [[nodiscard]] QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace tindral::devtools
