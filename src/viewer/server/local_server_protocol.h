#pragma once

// The messages between the main side and the local content server worker. The worker shares no
// state with the main side: commands go to it as queued calls, and everything it reports comes
// back through its send port, in order.

#include "service/models/book/book_model.h"
#include "service/models/book/file_type_code.h"
#include "service/models/episode/episode_model.h"
#include "viewer/server/server_ports.h"
#include "viewer/server/server_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace tindral::viewer {

// Written by name into debug lines ("ServerCommand.kill").
enum class ServerCommand { bookOpen, kill };
[[nodiscard]] QString enumName(ServerCommand command);

// What the server uses of an opened book: the item id and the type folder.
struct ServedBook
{
    std::optional<QString> bookId;
    std::optional<FileTypeCode> fileTypeCode;
};

// What the server uses of an opened episode: its folder name and its book.
struct ServedEpisode
{
    std::optional<QString> episodeUuid;
    std::optional<ServedBook> book;
};

// The item of a bookOpen command; none leaves the current item as it is.
using BookOpenData = std::variant<std::monostate, ServedBook, ServedEpisode>;

// The item of opening a book: it becomes the current book, and no episode is current.
[[nodiscard]] BookOpenData bookOpenData(const BookModel &book);
// The item of opening an episode: it becomes current with its book (none when it carries none).
[[nodiscard]] BookOpenData bookOpenData(const EpisodeModel &episode);

// Answers one command once. Callable from any thread.
using ReplyPort = std::function<void(const QString &)>;

struct LocalServerAction
{
    ServerCommand command = ServerCommand::bookOpen;
    BookOpenData data;
    ReplyPort replyPort;

    // "LocalServerAction{command: ServerCommand.bookOpen, data: ServedBook{bookId: B1, ...}}"
    [[nodiscard]] QString toString() const;
};

inline constexpr auto kLocalServerOk = "localServerOk";
inline constexpr auto kUserInfoUpdateMessage = "userInfoUpdate";
inline constexpr auto kErrorDoneMessage = "ERROR DONE";
inline constexpr auto kErrorPrefix = "[ERROR] ";
inline constexpr auto kMissingFileError = "[ERROR] File이 존재 하지 않습니다.";

class LocalServerWorker;

// The worker's command port: sent once its API server listens.
struct CommandPort
{
    LocalServerWorker *worker = nullptr;
};

// The start sequence stopped (a reader folder is missing, no port could be bound).
struct ServerStartFailure
{
    QString error;
};

using WorkerMessage = std::variant<CommandPort, ServerPorts, ServerState, QString, ServerStartFailure>;
[[nodiscard]] QString textForm(const WorkerMessage &message);

// The main side's receive port. Callable from any thread; delivers in call order per thread.
using SendPort = std::function<void(WorkerMessage)>;

} // namespace tindral::viewer
