/*
 * Reduces book and episode models to the few fields a command carries, and renders commands and
 * worker messages as text. A book prints through the same helper whether it is the command's data
 * or nested in an episode, and no state is kept between calls.
 */
#include "viewer/server/local_server_protocol.h"

namespace tindral::viewer {
namespace {

// An absent value prints as null, while an empty string prints as nothing, so the two stay
// distinguishable.
QString optionalText(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

QString bookText(const std::optional<ServedBook> &book)
{
    if (!book)
        return QStringLiteral("null");
    // The multi-argument arg fills both places in one pass, so a bookId containing "%2" is printed
    // as it stands.
    return QStringLiteral("ServedBook{bookId: %1, fileTypeCode: %2}")
        .arg(optionalText(book->bookId),
             book->fileTypeCode ? enumText(*book->fileTypeCode, "FileTypeCode") : QStringLiteral("null"));
}

} // namespace

BookOpenData bookOpenData(const BookModel &book)
{
    return ServedBook{.bookId = book.bookId, .fileTypeCode = book.fileTypeCode};
}

BookOpenData bookOpenData(const EpisodeModel &episode)
{
    ServedEpisode served{.episodeUuid = episode.episodeUuid};
    if (episode.book)
        served.book = ServedBook{.bookId = episode.book->bookId, .fileTypeCode = episode.book->fileTypeCode};
    return served;
}

QString enumName(ServerCommand command)
{
    switch (command) {
    case ServerCommand::bookOpen: return QStringLiteral("bookOpen");
    case ServerCommand::kill: return QStringLiteral("kill");
    }
    // Reached only by a value outside the enumerators; toString would then print "ServerCommand."
    // with no name.
    return {};
}

QString LocalServerAction::toString() const
{
    // Stays "null" for the monostate alternative.
    QString dataText = QStringLiteral("null");
    if (const auto *book = std::get_if<ServedBook>(&data))
        dataText = bookText(*book);
    else if (const auto *episode = std::get_if<ServedEpisode>(&data))
        dataText = QStringLiteral("ServedEpisode{episodeUuid: %1, book: %2}")
                       .arg(optionalText(episode->episodeUuid), bookText(episode->book));
    return QStringLiteral("LocalServerAction{command: %1, data: %2}")
        .arg(QStringLiteral("ServerCommand.") + enumName(command), dataText);
}

QString textForm(const WorkerMessage &message)
{
    if (std::holds_alternative<CommandPort>(message))
        return QStringLiteral("CommandPort");
    if (const auto *ports = std::get_if<ServerPorts>(&message))
        return ports->toString();
    if (const auto *state = std::get_if<ServerState>(&message))
        return enumText(*state, "ServerState");
    if (const auto *text = std::get_if<QString>(&message))
        return *text;
    // The last alternative left: one added to WorkerMessage without its own branch above would
    // make this get throw std::bad_variant_access.
    return std::get<ServerStartFailure>(message).error;
}

} // namespace tindral::viewer
