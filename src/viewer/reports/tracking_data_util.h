#pragma once

// The catalogue of the viewer's user-action tracking events. Each event fills a query record with
// fixed values and the caller's arguments and hands it to the user-action sender. All events but
// viewerOut are debounced per tag: sent one second after the trigger, and a burst of triggers of
// one tag on one util sends only the last.
//
//   TrackingDataUtil::create(container)->pageEvent(TrackingDataUtil::groupFor(book, false), "bookmark", {});
//
// A util is made for one trigger and lives, parented to the sender, until its last event went;
// one given nothing to send (a key its group does not list) goes as soon as the caller's turn ends.

#include "service/container/container.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/server/tracking_models.h"
#include "viewer/util/debouncer.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tindral::viewer {

class UserActStateNotifier;

// The event tables, by the kind of the open item. Read-aloud events belong to the books of
// `book`.
enum class TrackingGroup { book, audio, storyEpub, storyWebtoon, storyAudio };

class TrackingDataUtil final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDebounceInterval{1};
    static constexpr auto kHighlightsDetailPath = "/fpcv_highlights_detail";

    // A new util for one trigger, owned by the container's sender.
    [[nodiscard]] static TrackingDataUtil *create(Container &container);
    explicit TrackingDataUtil(UserActStateNotifier &sender);

    [[nodiscard]] static TrackingGroup groupFor(const BookModel &book, bool isEpisode);

    // The reader page's tracking message: the event of `key` in the group's table; keys the
    // group does not list send nothing.
    void pageEvent(TrackingGroup group, const QString &key, const QJsonValue &value);

    // The viewer window's opening ("pageview" of the viewer page) and closing (sent at once).
    void openBook(const BookModel &book);
    void openBook(const EpisodeModel &episode);
    void viewerOut();

    // The highlight detail as a free map: none or "" gives only the path; a map gets the path
    // added; anything else an empty map.
    void fpcvHighlightsDetail(const QJsonValue &value);

    // Read aloud.
    void startTTS();
    void stopTTS();
    void pauseTTS();
    void updateSpeed(double speed);
    void updateParens(bool on);
    void updateSpeaker(const QString &voice);

    // An event triggered and not sent yet.
    [[nodiscard]] bool hasPending() const;

    // One row of the tables: builds the query from the message value.
    struct Event
    {
        QString tag;
        std::function<QueryModel(const QJsonValue &)> query;
        std::optional<QString> urlPath; // none: no url
    };
    // The event a key triggers in a group, when the group lists it.
    [[nodiscard]] static std::optional<Event> eventFor(TrackingGroup group, const QString &key,
                                                       const QJsonValue &value);

private:
    void debounce(const QString &tag, std::function<void()> action);
    void send(const Event &event, const QJsonValue &value);
    void sendAfterDebounce(Event event, QJsonValue value);
    void openItem(const BookModel &book, const EpisodeModel *episode);
    void finishIfIdle();

    UserActStateNotifier &m_sender;
    std::map<QString, std::unique_ptr<Debouncer<int>>> m_debouncers;
    QHash<QString, std::function<void()>> m_actions;
    int m_counter = 0;
};

} // namespace tindral::viewer
