#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace tindral {

class CrashLogSender;

// A failed download. Creating one already reports it: a crash log is posted even when the
// exception is never thrown.
class BookDownloadFailException final : public std::exception
{
public:
    static constexpr auto kDefaultMessage = "책 다운로드가 취소되었습니다.";

    BookDownloadFailException(std::optional<QString> bookId, QString error, QString message, CrashLogSender *crashLog,
                              QString stackTrace, std::optional<QString> stateCode = std::nullopt);

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    QString message;
    QString error;
    QString stackTrace;
    std::optional<QString> stateCode;
    std::optional<QString> bookId;

private:
    QByteArray m_what;
};

// A download stopped by the member; reports nothing.
class BookDownloadCancelException final : public std::exception
{
public:
    static constexpr auto kDefaultReason = "사용자가 다운로드를 취소하였습니다.";

    explicit BookDownloadCancelException(QString error = QString::fromUtf8(kDefaultReason), QString stackTrace = {});

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    QString error;
    QString stackTrace;

private:
    QByteArray m_what;
};

} // namespace tindral
