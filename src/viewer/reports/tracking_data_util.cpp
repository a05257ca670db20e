/*
 * Turns user actions in the viewer into tracking events and hands them to UserActStateNotifier. A
 * page event's group selects a table, its key selects a row, and the row builds the query when the
 * event is sent. Most events wait in a debouncer chosen by their tag, where a later trigger
 * replaces the stored action. The object deletes itself once no debouncer is pending, so a path
 * that queues nothing has to call finishIfIdle itself.
 */
#include "viewer/reports/tracking_data_util.h"

#include "service/json/json_fields.h"
#include "service/log/pagora_log.h"
#include "service/models/base/text_form.h"
#include "service/util/detached.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/user_act_state_notifier.h"

#include <QList>

#include <stdexcept>

namespace tindral::viewer {
namespace {

constexpr auto kClick = "click";
constexpr auto kPageView = "pageview";
constexpr auto kOpenBookTag = "openBook";
constexpr auto kHighlightsDetailKey = "fpcv_highlights_detail";
constexpr auto kAppPathKey = "App_path";

// Section types and, for the serial pages, the section names.
constexpr auto kEpubSection = "viewer_pcv_epub";
constexpr auto kTtsSection = "FPCV_TTS";
constexpr auto kAudioSection = "viewer_pcv_audio";

// Holds bare pointers to string literals, so a copy kept inside a stored rule stays valid without
// owning any text.
struct Section
{
    const char *type;
    const char *name; // nullptr: not set
};
constexpr Section kNavi{"navi", "내비바"};
constexpr Section kBottom{"bottom", "하단바"};
constexpr Section kComplete{"complete", "완독"};

// Viewer page paths after the web domain.
constexpr auto kStoryEpubPath = "/viewer/storyEpub";
constexpr auto kStoryWebtoonPath = "/viewer/storyWebtoon";
constexpr auto kStoryAudioPath = "/viewer/storyAudio";

// The labels are Korean and stored as UTF-8, so they must be decoded as such; a Latin-1 conversion
// would garble them.
QString u8(const char *text) { return QString::fromUtf8(text); }

// What a row puts into "content_value".
using ValueRule = std::function<QJsonValue(const QJsonValue &)>;
// Undefined is a JSON state of its own, different from null and from an empty text.
ValueRule none()
{
    return [](const QJsonValue &) { return QJsonValue(QJsonValue::Undefined); };
}
// Keeps the pointer and not a copy, so the text must outlive the rule; a string literal does.
ValueRule fixed(const char *text)
{
    return [text](const QJsonValue &) { return QJsonValue(u8(text)); };
}
// Passes the value on with its JSON type, so a number stays a number; valueText turns it into a
// text first.
ValueRule value()
{
    return [](const QJsonValue &v) { return v; };
}
ValueRule valueText()
{
    return [](const QJsonValue &v) { return QJsonValue(textOf(v)); };
}

// What a row puts into "content_name".
using NameRule = std::function<QString(const QJsonValue &)>;
NameRule name(const char *text)
{
    return [text](const QJsonValue &) { return u8(text); };
}

// Pairs a tag with a function that builds the query later, when the value is known. The tag names
// the debouncer and is not written into the query. Without a urlPath the event is sent with no
// page address.
TrackingDataUtil::Event row(const char *tag, Section section, const char *contentType, ValueRule contentValue,
                            NameRule contentName, std::optional<QString> urlPath = std::nullopt)
{
    return {u8(tag),
            [section, contentType, contentValue = std::move(contentValue),
             contentName = std::move(contentName)](const QJsonValue &v) {
                QueryModel query;
                query.sectionType = u8(section.type);
                if (section.name)
                    query.sectionName = u8(section.name);
                query.contentType = u8(contentType);
                query.contentValue = contentValue(v);
                query.contentName = contentName(v);
                return query;
            },
            std::move(urlPath)};
}

// Holds a factory and not a finished event, so an event is built just for the row that matches.
struct Row
{
    const char *key;
    std::function<TrackingDataUtil::Event()> event;
};

// Compares keys exactly, including case, and the first match wins. An unknown key gives nullopt,
// which pageEvent treats as nothing to send.
std::optional<TrackingDataUtil::Event> find(const QList<Row> &rows, const QString &key)
{
    for (const Row &r : rows) {
        if (key == QLatin1String(r.key))
            return r.event();
    }
    return std::nullopt;
}

// The list is built on the first call and shared afterwards. The section is static so that the
// lambdas can use it without a capture and after this function has returned.
const QList<Row> &bookRows()
{
    static const Section s{kEpubSection, nullptr};
    static const QList<Row> rows{
        {"bookmark", [] { return row("epubBookmark", s, "bookmark", fixed("Y"), name("북마크")); }},
        {"full_screen", [] { return row("epubFullScreen", s, "full_screen", fixed("Y"), name("풀스크린")); }},
        {"view",
         [] {
             // The raw value is sent along with a label derived from it. "one_side" gets the
             // one-page label; anything else gets the two-page label, including a value that is
             // not a text, as toString() is then empty.
             return row("epubView", s, "view", value(), [](const QJsonValue &v) {
                 return v.toString() == QLatin1String("one_side") ? u8("한 쪽 보기") : u8("두 쪽 보기");
             });
         }},
        {"paging",
         [] {
             // Works like the view row: "page" is labelled as page turning and any other value as
             // scrolling.
             return row("epubPaging", s, "paging", value(), [](const QJsonValue &v) {
                 return v.toString() == QLatin1String("page") ? u8("페이지 넘김") : u8("스크롤");
             });
         }},
        {"viewer_setting", [] { return row("epubViewerSetting", s, "viewer_setting", none(), name("보기설정")); }},
        {"bookmark_list", [] { return row("epubBookmarkList", s, "bookmark_list", fixed("Y"), name("북마크 목록")); }},
        {"highlight_list",
         [] { return row("epubHighlightList", s, "highlight_list", fixed("Y"), name("하이라이트 목록")); }},
        {"search", [] { return row("epubSearch", s, "search", value(), name("본문검색")); }},
        {"contents", [] { return row("epubContents", s, "contents", fixed("Y"), name("목차")); }},
    };
    return rows;
}

// Shared by the table below and by ttsEvent, so playback events from either route carry the same
// section type.
const Section kTts{kTtsSection, nullptr};

// Opposite actions share a content type and name and differ in their value, as with "forward" and
// "backward" for "Chapter". Their tags differ too, so a quick next and previous are debounced
// apart and neither replaces the other.
const QList<Row> &ttsRows()
{
    static const Section s = kTts;
    static const QList<Row> rows{
        {"topTts", [] { return row("clickTopTts", s, "Play_Top", none(), name("상단시작")); }},
        {"nextChapter", [] { return row("nextChapter", s, "Chapter", fixed("forward"), name("챕터이동")); }},
        {"prevChapter", [] { return row("prevChapter", s, "Chapter", fixed("backward"), name("챕터이동")); }},
        {"nextSentence", [] { return row("nextSentence", s, "Sentence", fixed("forward"), name("문장이동")); }},
        {"prevSentence", [] { return row("prevSentence", s, "Sentence", fixed("backward"), name("문장이동")); }},
        {"maxPlayer", [] { return row("maxPlayer", s, "Size", fixed("Max"), name("화면사이즈")); }},
        {"minPlayer", [] { return row("minPlayer", s, "Size", fixed("Min"), name("화면사이즈")); }},
        {"startTimer",
         [] {
             TrackingDataUtil::Event event = row("startTimer", s, "Timer", fixed("Start"), name("종료시간예약"));
             // Wraps the row's own query to add a second value. The capture copies the old
             // function before the assignment replaces it; a reference would make the new function
             // call itself. A value of {"time": 30} gives "Start" plus the text of 30.
             event.query = [base = event.query](const QJsonValue &v) {
                 QueryModel query = base(v);
                 const QJsonValue time = v.toObject().value(QStringLiteral("time"));
                 // A value that is not an object ends here too: toObject() is then empty, the
                 // lookup is undefined and the second value is an empty text.
                 query.contentValue2 = (time.isUndefined() || time.isNull()) ? QString() : textOf(time);
                 return query;
             };
             return event;
         }},
        {"cancelTimer", [] { return row("cancelTimer", s, "Timer", fixed("End"), name("종료시간예약")); }},
        {"progressStart", [] { return row("startProgress", s, "Progress", none(), name("재생바이동")); }},
        {"progressMove", [] { return row("moveProgress", s, "Progress_Move", none(), name("재생바이동유지")); }},
        {"progressEnd", [] { return row("endProgress", s, "Progress_End", none(), name("재생바멈춤")); }},
    };
    return rows;
}

const QList<Row> &audioRows()
{
    static const Section s{kAudioSection, nullptr};
    static const QList<Row> rows{
        {"bookmark", [] { return row("audioBookmark", s, "bookmark", fixed("Y"), name("북마크")); }},
        {"full_screen", [] { return row("audioFullScreen", s, "full_screen", fixed("Y"), name("풀스크린")); }},
        {"bookmark_list", [] { return row("audioBookmarkList", s, "bookmark_list", fixed("Y"), name("북마크 목록")); }},
        {"contents", [] { return row("audioContents", s, "contents", fixed("Y"), name("목차")); }},
    };
    return rows;
}

// A key is not always the content type that is sent: "paging" goes out as "two_page" and "view"
// goes out as "paging". Changing one side does not change the other.
const QList<Row> &storyEpubRows()
{
    static const QString url = u8(kStoryEpubPath);
    static const QList<Row> rows{
        {"chapter_list",
         [] { return row("storyChapterList", kNavi, "chapter_list", valueText(), name("챕터 목록"), url); }},
        {"select_chapter",
         [] { return row("storySelectChapter", kNavi, "select_chapter", valueText(), name("챕터 선택"), url); }},
        {"episode_list", [] { return row("storyEpisodeList", kNavi, "episode_list", none(), name("회차 목록"), url); }},
        {"paging",
         [] {
             // The value is reduced to a switch: "two_side" is sent as "on", anything else as
             // "off".
             return row(
                 "storyPaging", kNavi, "two_page",
                 [](const QJsonValue &v) {
                     return QJsonValue(v.toString() == QLatin1String("two_side") ? u8("on") : u8("off"));
                 },
                 name("두쪽 보기"), url);
         }},
        {"view", [] { return row("storyView", kNavi, "paging", value(), name("스크롤 모드"), url); }},
        {"search", [] { return row("searchStory", kBottom, "search_text", value(), name("본문 검색"), url); }},
        {"full_screen", [] { return row("storyFullScreen", kNavi, "fullscreen", none(), name("전체 화면"), url); }},
        {"bookmark", [] { return row("storyBookmark", kNavi, "bookmark", none(), name("북마크"), url); }},
        {"prev", [] { return row("storyPrevEpisode", kBottom, "prev", none(), name("이전"), url); }},
        {"next", [] { return row("storyNextEpisode", kBottom, "next", none(), name("다음"), url); }},
        {"topTts", [] { return row("storyClickTts", kBottom, "change_mode", none(), name("읽기/듣기"), url); }},
        {"suggestion",
         [] { return row("storySuggestion", kComplete, "suggestion", value(), name("이전/다음 도서"), url); }},
    };
    return rows;
}

// The highlight detail of a serial page: the plain one, or the tab the map's section names.
std::optional<TrackingDataUtil::Event> storyHighlightsDetail(const QJsonValue &v)
{
    const QString url = u8(kStoryEpubPath);
    // Undefined, null and an empty text all mean that no tab was named, which gives the plain
    // event.
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()))
        return row("storyFpcvHighlightsDetail", kBottom, "highlight_memo", none(), name("하이라이트-메모"), url);
    // A filled text, a number, a boolean or an array fits neither form, so no event is made.
    if (!v.isObject())
        return std::nullopt;
    // Built by hand because the content type and name depend on the value, which row() can express
    // for the name but not for the type.
    TrackingDataUtil::Event event{u8("storyFpcvHighlightsDetailTap"),
                                  [](const QJsonValue &map) {
                                      QueryModel query;
                                      query.sectionType = u8(kBottom.type);
                                      query.sectionName = u8(kBottom.name);
                                      const QString tab
                                          = map.toObject().value(QStringLiteral("section_name")).toString();
                                      // A tab name other than these two leaves the content type
                                      // and name as QueryModel starts them; the section is still
                                      // sent.
                                      if (tab == u8("북마크탭")) {
                                          query.contentType = u8("bookmark");
                                          query.contentName = u8("북마크");
                                      } else if (tab == u8("하이라이트탭")) {
                                          query.contentType = u8("highlight_memo");
                                          query.contentName = u8("하이라이트-메모");
                                      }
                                      return query;
                                  },
                                  url};
    return event;
}

// Every row here sends its value as text, while the serial epub table sends none for "prev" and
// "next". The keys differ as well: this table knows "fullscreen", the other one "full_screen".
const QList<Row> &storyWebtoonRows()
{
    static const QString url = u8(kStoryWebtoonPath);
    static const QList<Row> rows{
        {"episode_list",
         [] { return row("storyWebtoonEpisodeList", kNavi, "episode_list", valueText(), name("회차 목록"), url); }},
        {"paging", [] { return row("storyWebtoonPaging", kNavi, "paging", valueText(), name("스크롤"), url); }},
        {"two_page", [] { return row("storyWebtoonTwoPage", kNavi, "two_page", valueText(), name("두쪽 보기"), url); }},
        {"fullscreen",
         [] { return row("storyWebtoonFullscreen", kNavi, "fullscreen", valueText(), name("전체 화면"), url); }},
        {"prev", [] { return row("storyWebtoonPrev", kBottom, "prev", valueText(), name("이전"), url); }},
        {"next", [] { return row("storyWebtoonNext", kBottom, "next", valueText(), name("다음"), url); }},
        {"suggestion",
         [] { return row("storyWebtoonSuggestion", kBottom, "suggestion", valueText(), name("이전/다음 도서"), url); }},
    };
    return rows;
}

const QList<Row> &storyAudioRows()
{
    static const QString url = u8(kStoryAudioPath);
    static const QList<Row> rows{
        {"chapter_list",
         [] { return row("storyAudioChapterList", kNavi, "chapter_list", valueText(), name("챕터 목록"), url); }},
        {"select_chapter",
         [] { return row("storyAudioSelectChapter", kNavi, "select_chapter", valueText(), name("챕터 선택"), url); }},
        {"episode_list",
         [] { return row("storyAudioEpisodeList", kNavi, "episode_list", none(), name("회차 목록"), url); }},
        {"prev", [] { return row("storyAudioPrevEpisode", kBottom, "prev", none(), name("이전"), url); }},
        {"next", [] { return row("storyAudioNextEpisode", kBottom, "next", none(), name("다음"), url); }},
    };
    return rows;
}

// Books read aloud count as audio along with the audio books, so a pdfReadingBook gets the audio
// table although its page path differs from the epub one.
bool isAudioKind(FileTypeCode type)
{
    return type == FileTypeCode::epubAudioBook || type == FileTypeCode::mp3AudioBook
        || type == FileTypeCode::epubReadingBook || type == FileTypeCode::pdfReadingBook;
}

bool isStoryKind(FileTypeCode type) { return type == FileTypeCode::storyComic || type == FileTypeCode::storyWebtoon; }

// The viewer page of an opened item.
QString viewerPath(const std::optional<FileTypeCode> &type, bool isEpisode)
{
    if (!type)
        return u8("/viewer/etc");
    // isEpisode changes the path for epub, epub audio and mp3 items. The other kinds have one path
    // either way, and a kind not listed shares "/viewer/etc" with an item that has no type.
    switch (*type) {
    case FileTypeCode::epub: return isEpisode ? u8(kStoryEpubPath) : u8("/viewer/epub");
    case FileTypeCode::epubReadingBook:
    case FileTypeCode::epubAudioBook: return isEpisode ? u8(kStoryAudioPath) : u8("/viewer/epubAudio");
    case FileTypeCode::mp3AudioBook: return isEpisode ? u8(kStoryAudioPath) : u8("/viewer/mp3");
    case FileTypeCode::pdf: return u8("/viewer/pdf");
    case FileTypeCode::pdfReadingBook: return u8("/viewer/pdfAudio");
    case FileTypeCode::docent:
    case FileTypeCode::docentBook: return u8("/viewer/docent");
    case FileTypeCode::objetMovieBook:
    case FileTypeCode::objetArtBook: return u8("/viewer/objet");
    case FileTypeCode::storyComic:
    case FileTypeCode::storyWebtoon: return u8(kStoryWebtoonPath);
    default: return u8("/viewer/etc");
    }
}

} // namespace

// The caller gets a plain pointer but does not own the object: it is a child of the notifier and
// normally deletes itself earlier. The pointer should not be kept beyond the turn in which it is
// used.
TrackingDataUtil *TrackingDataUtil::create(Container &container)
{
    return new TrackingDataUtil(container.read<UserActStateNotifier>());
}

TrackingDataUtil::TrackingDataUtil(UserActStateNotifier &sender)
    : QObject(&sender)
    , m_sender(sender)
{
}

// A missing type falls through to the last line, so it is treated like an epub. An mp3AudioBook
// gives audio, or storyAudio as an episode, while a storyComic gives storyWebtoon whatever
// isEpisode says.
TrackingGroup TrackingDataUtil::groupFor(const BookModel &book, bool isEpisode)
{
    const std::optional<FileTypeCode> type = book.fileTypeCode;
    if (type && isAudioKind(*type))
        return isEpisode ? TrackingGroup::storyAudio : TrackingGroup::audio;
    if (type && isStoryKind(*type))
        return TrackingGroup::storyWebtoon;
    return isEpisode ? TrackingGroup::storyEpub : TrackingGroup::book;
}

std::optional<TrackingDataUtil::Event> TrackingDataUtil::eventFor(TrackingGroup group, const QString &key,
                                                                  const QJsonValue &value)
{
    switch (group) {
    case TrackingGroup::book:
        // Book pages also play text to speech, so a key that the book table lacks is looked up in
        // the playback table. If both had the same key, the book row would win.
        if (std::optional<Event> event = find(bookRows(), key))
            return event;
        return find(ttsRows(), key);
    case TrackingGroup::audio: return find(audioRows(), key);
    case TrackingGroup::storyEpub:
        // The one key for which the value decides which event is made; elsewhere it is read when
        // the query is built.
        if (key == QLatin1String(kHighlightsDetailKey))
            return storyHighlightsDetail(value);
        return find(storyEpubRows(), key);
    case TrackingGroup::storyWebtoon: return find(storyWebtoonRows(), key);
    case TrackingGroup::storyAudio: return find(storyAudioRows(), key);
    }
    return std::nullopt;
}

// Debouncers stay in the map after they have fired, so an empty map cannot serve as the test for
// being idle.
bool TrackingDataUtil::hasPending() const
{
    for (const auto &[tag, debouncer] : m_debouncers) {
        if (debouncer->isPending())
            return true;
    }
    return false;
}

// Deletion has to wait for a later turn also because this is called from inside a debouncer's
// callback, and that debouncer belongs to this object.
void TrackingDataUtil::finishIfIdle()
{
    // Looked at again once the caller's turn is over: a trigger given to this util in the same
    // turn still goes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If something is pending by now, nothing is lost by leaving: that debouncer's
            // callback calls finishIfIdle again.
            if (!hasPending())
                deleteLater();
        },
        Qt::QueuedConnection);
}

// Keeps one debouncer for each tag and the newest action beside it. The debouncer is made on the
// first trigger and reused later, so its callback must fetch the action by tag and not capture it.
void TrackingDataUtil::debounce(const QString &tag, std::function<void()> action)
{
    auto it = m_debouncers.find(tag);
    if (it == m_debouncers.end()) {
        auto debouncer = std::make_unique<Debouncer<int>>(
            kDebounceInterval, 0,
            [this, tag](const int &) {
                // Works on a copy, so an action that triggers its own tag again can replace the
                // stored entry without destroying the function that is running.
                const std::function<void()> stored = m_actions.value(tag);
                if (stored) {
                    try {
                        stored();
                    } catch (const std::exception &e) {
                        // That event only; the others of this util go on.
                        PagoraLog::debug(
                            QStringLiteral("tracking event %1 failed: %2").arg(tag, QString::fromUtf8(e.what())));
                    }
                }
                // Reached after a std::exception too, since the catch above ends it; otherwise a
                // failed event could keep this object alive.
                finishIfIdle();
            },
            // Empty unless a test injects one: the debouncer's own timer, which ends with it.
            m_sender.clock().wait);
        it = m_debouncers.emplace(tag, std::move(debouncer)).first;
    }
    // Replaces an older action under the same tag. If updateSpeed is called with 1.2 and then 1.5
    // before the callback runs, just the 1.5 action is left to send.
    m_actions.insert(tag, action);
    // The number has no meaning of its own: it gives the debouncer a new value for each trigger,
    // and the callback ignores it.
    ++m_counter;
    it->second->setValue(m_counter);
}

// Joins domain and path when the event goes out: "host:8080/app" and "/viewer/storyEpub" give
// "host:8080/app/viewer/storyEpub". The detached task runs on the notifier, so this object may be
// deleted while it is still under way.
void TrackingDataUtil::send(const Event &event, const QJsonValue &value)
{
    std::optional<QString> url;
    if (event.urlPath)
        url = viewerPageDomain(m_sender.container()) + *event.urlPath;
    runDetached(m_sender.userAct(QString::fromLatin1(kClick), event.query(value), url), QStringLiteral("user act"));
}

void TrackingDataUtil::sendAfterDebounce(Event event, QJsonValue value)
{
    // Copied first, because the event is moved into the action in the next statement.
    const QString tag = event.tag;
    debounce(tag, [this, event = std::move(event), value = std::move(value)] { send(event, value); });
}

void TrackingDataUtil::pageEvent(TrackingGroup group, const QString &key, const QJsonValue &value)
{
    // On book pages the highlight detail is sent as a free map and not as a QueryModel, so it
    // bypasses the tables; on serial epub pages the same key goes through eventFor.
    if (group == TrackingGroup::book && key == QLatin1String(kHighlightsDetailKey)) {
        fpcvHighlightsDetail(value);
        return;
    }
    if (std::optional<Event> event = eventFor(group, key, value))
        sendAfterDebounce(std::move(*event), value);
    else
        finishIfIdle(); // nothing to send: nothing else would ever delete it
}

void TrackingDataUtil::openBook(const BookModel &book) { openItem(book, nullptr); }

void TrackingDataUtil::openBook(const EpisodeModel &episode)
{
    if (!episode.book) {
        PagoraLog::debug(QStringLiteral("tracking openBook: the episode has no book"));
        // Nothing was queued, so no callback would come to delete this object.
        finishIfIdle();
        return;
    }
    openItem(*episode.book, &episode);
}

void TrackingDataUtil::openItem(const BookModel &book, const EpisodeModel *episode)
{
    // An episode without a uuid gets the path of a whole book, yet it is still passed on for the
    // title.
    const bool isEpisode = episode && episode->episodeUuid.has_value();
    QueryModel query;
    query.contentValue = book.fileTypeCode ? QString::number(serviceCode(*book.fileTypeCode)) : QString();
    query.contentName = book.titleWithEpisode(episode);
    const QString path = viewerPath(book.fileTypeCode, isEpisode);
    // Query and path are worked out now and captured by value, because the book and episode
    // references may be gone when the debouncer fires. The domain is looked up at that later
    // moment.
    debounce(QString::fromLatin1(kOpenBookTag), [this, query, path] {
        const QString url = viewerPageDomain(m_sender.container()) + path;
        runDetached(m_sender.userAct(QString::fromLatin1(kPageView), query, url), QStringLiteral("user act"));
    });
}

// Goes out at once, without a debouncer or page address. Events still waiting are not cut off:
// finishIfIdle leaves the object alive until their callbacks have run.
void TrackingDataUtil::viewerOut()
{
    QueryModel query;
    query.sectionType = QStringLiteral("viewer_out");
    query.contentType = QStringLiteral("PCV");
    runDetached(m_sender.userAct(QString::fromLatin1(kClick), query), QStringLiteral("user act"));
    finishIfIdle();
}

void TrackingDataUtil::fpcvHighlightsDetail(const QJsonValue &value)
{
    QJsonObject map;
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        map.insert(QLatin1String(kAppPathKey), QLatin1String(kHighlightsDetailPath));
    else if (value.isObject()) {
        map = value.toObject();
        // The object's other entries are kept, and an App_path it already carries is overwritten.
        map.insert(QLatin1String(kAppPathKey), QLatin1String(kHighlightsDetailPath));
    }
    debounce(QStringLiteral("fpcvHighlightsDetail"), [this, map] {
        runDetached(m_sender.userActMap(QString::fromLatin1(kClick), map), QStringLiteral("user act map"));
    });
}

namespace {
// Serves playback actions that have their own methods and no key in a table. No urlPath is given,
// so they are sent without a page address.
TrackingDataUtil::Event ttsEvent(const char *tag, const char *contentType, ValueRule contentValue, const char *label)
{
    return row(tag, kTts, contentType, std::move(contentValue), name(label));
}
} // namespace

// The empty value is a JSON null that the fixed rule ignores. Start and pause share the type
// "Play" but not the tag, so a quick start and pause are both sent, as "Play" and "Stop".
void TrackingDataUtil::startTTS() { sendAfterDebounce(ttsEvent("startTTS", "Play", fixed("Play"), "재생유무"), {}); }

void TrackingDataUtil::stopTTS() { sendAfterDebounce(ttsEvent("stopTTS", "End", none(), "종료"), {}); }

void TrackingDataUtil::pauseTTS() { sendAfterDebounce(ttsEvent("pauseTTS", "Play", fixed("Stop"), "재생유무"), {}); }

void TrackingDataUtil::updateSpeed(double speed)
{
    // Whole speeds keep one fractional digit: 1 is sent as "1.0".
    sendAfterDebounce(ttsEvent("updateSpeed", "Speed", valueText(), "재생속도"), json::formatDecimal(speed));
}

void TrackingDataUtil::updateParens(bool on)
{
    // The flag becomes "Y" or "N" before it is queued, so the event holds the setting as it was at
    // the call.
    sendAfterDebounce(ttsEvent("updateParens", "Bracket", valueText(), "괄호읽기여부"),
                      QJsonValue(on ? QStringLiteral("Y") : QStringLiteral("N")));
}

void TrackingDataUtil::updateSpeaker(const QString &voice)
{
    sendAfterDebounce(ttsEvent("updateSpeaker", "Voice", valueText(), "재생목소리"), voice);
}

} // namespace tindral::viewer
