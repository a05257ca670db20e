#pragma once

// The member's library header and the book read last, each loaded from the service and kept
// until a newer reply or a reset, and the shelf holder that refreshes and resets both for the
// login and logout sequences.
//
// Loads may overlap (login, reconnection, shelf, viewer close). Each load takes a ticket and
// its reply is applied only while it is still the newest load and no reset came in between, so
// the state never goes back to an older reply and a reset holder is never refilled by a reply
// that was already on its way.

#include "service/container/container.h"
#include "service/models/book/last_read_model.h"
#include "service/models/member/library_models.h"
#include "service/neighbours/neighbour_services.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tindral::library {

// The preferences hold no library number (not logged in, or logged out meanwhile).
class MissingLibrarySeqError final : public std::runtime_error
{
public:
    MissingLibrarySeqError();
};

// `libraryInfoProvider`: the library header; none until a load succeeds.
class LibraryInfoStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit LibraryInfoStateNotifier(Container &container, QObject *parent = nullptr);

    // Loads the header when connected and stores its nickname as a preference. Never throws:
    // a failure is logged and the state keeps what it had.
    QCoro::Task<void> getLibraryInfo();
    // Back to none; a load still on its way is dropped.
    void reset();
    [[nodiscard]] const std::optional<LibraryInfoModel> &state() const { return m_state; }

Q_SIGNALS:
    void changed();

private:
    void setState(std::optional<LibraryInfoModel> state);

    Container &m_container;
    std::optional<LibraryInfoModel> m_state;
    quint64 m_loadSerial = 0; // bumped by every load and every reset
};

// `libraryLastReadBookProvider`: the book read last; none until a load brings one.
class LibraryLastReadBookStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit LibraryLastReadBookStateNotifier(Container &container, QObject *parent = nullptr);

    // Loads the last-read book when connected; a reply without content keeps the state.
    // Never throws: a failure is logged and the state keeps what it had.
    QCoro::Task<void> libraryLastBookReadRead();
    // Back to none; a load still on its way is dropped.
    void reset();
    [[nodiscard]] const std::optional<LastReadModel> &state() const { return m_state; }

Q_SIGNALS:
    void changed();

private:
    void setState(std::optional<LastReadModel> state);

    Container &m_container;
    std::optional<LastReadModel> m_state;
    quint64 m_loadSerial = 0; // bumped by every load and every reset
};

// `myShelfProvider`: no state of its own; the library refresh the data layer and the session
// sequences call, over the two holders above.
class MyShelfStateNotifier final
    : public QObject
    , public LibraryStateRefresh
{
    Q_OBJECT
public:
    explicit MyShelfStateNotifier(Container &container, QObject *parent = nullptr);

    QCoro::Task<void> libraryLastBookReadRead() override;
    QCoro::Task<void> getLibraryInfo() override;
    // Waits for the library header load.
    QCoro::Task<void> refresh();
    // Resets the library header and the last-read book together.
    void reset() override;
    [[nodiscard]] bool lastReadIsEpisode() const override;

private:
    Container &m_container;
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::LibraryInfoStateNotifier>
{
    static std::unique_ptr<library::LibraryInfoStateNotifier> create(Container &container)
    {
        return std::make_unique<library::LibraryInfoStateNotifier>(container);
    }
};
template<>
struct Provider<library::LibraryLastReadBookStateNotifier>
{
    static std::unique_ptr<library::LibraryLastReadBookStateNotifier> create(Container &container)
    {
        return std::make_unique<library::LibraryLastReadBookStateNotifier>(container);
    }
};
template<>
struct Provider<library::MyShelfStateNotifier>
{
    static std::unique_ptr<library::MyShelfStateNotifier> create(Container &container)
    {
        return std::make_unique<library::MyShelfStateNotifier>(container);
    }
};
} // namespace tindral
