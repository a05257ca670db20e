#pragma once

#include <QString>

#include <optional>

namespace tindral {

// The preferences the data layer reads and writes, implemented by the preference store of the
// local storage subsystem and registered in the container at start-up.
class SessionPreferences
{
public:
    virtual ~SessionPreferences() = default;
    [[nodiscard]] virtual std::optional<QString> getSessionId() const = 0;
    [[nodiscard]] virtual std::optional<QString> getMemberSeq() const = 0;
    [[nodiscard]] virtual std::optional<QString> getLibrarySeq() const = 0;
    [[nodiscard]] virtual std::optional<QString> getUserActId() const = 0;
    [[nodiscard]] virtual bool getAdultValid() const = 0;
    [[nodiscard]] virtual bool isDevNetwork() const = 0;
    [[nodiscard]] virtual QString getEnv() const = 0;
    virtual void setEnv(const QString &env) = 0;
};

} // namespace tindral
