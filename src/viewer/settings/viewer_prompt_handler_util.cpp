/*
 * Assembles the settings record of a book, PDF or episode from the database and the preferences.
 * Each local build reads the stored reading position and hands it to the matching assemble method,
 * which adds annotations, view setting, taskbar choice and server port, saves the result as a row
 * and returns it. Because the position is an argument, the assemble methods do not care where it
 * came from. The taskbar choice is read back from the previously saved row, so it has to be read
 * before the new one is saved. The free functions complete the stored view settings with values
 * taken from the book.
 */
#include "viewer/settings/viewer_prompt_handler_util.h"

#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/rest/viewer_repository.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/server/local_server_state_notifier.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kEmptyViewSetting = "{}";

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error.
QJsonObject decodeObject(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString compactText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// An empty result means that the direction implies no flow, which covers a missing direction too,
// since an empty optional equals none of the letters.
QString flowFor(const std::optional<QString> &direction)
{
    if (direction == u"S"_s)
        return u"CONTINUOUS"_s;
    if (direction == u"L"_s)
        return u"PER_SPREAD"_s;
    if (direction == u"R"_s)
        return u"PER_SPREAD_REVERSE"_s;
    return {};
}

bool isStoryImageType(const std::optional<FileTypeCode> &type)
{
    return type == FileTypeCode::storyComic || type == FileTypeCode::storyWebtoon;
}

// Without a history, or with one that has no percentage, the text is that of 0.0.
QString viewPercentOf(const std::optional<History> &history)
{
    return viewPercentText(history && history->locationPercent ? *history->locationPercent : 0.0);
}

} // namespace

// With nothing stored and direction "R" the result is {"pdf":{"flow":"PER_SPREAD_REVERSE"}}. A
// stored {"pdf":{"index":3}} with "L" becomes {"pdf":{"flow":"PER_SPREAD"}}. Stored text without a
// "pdf" object passes through merely re-encoded, and unreadable text comes out as {}.
QString pdfViewSettingJson(const std::optional<QString> &stored, const BookModel &book)
{
    QJsonObject setting = stored ? decodeObject(*stored) : QJsonObject{{u"pdf"_s, QJsonObject{}}};
    if (setting.value(u"pdf"_s).isObject()) {
        QJsonObject pdf = setting.value(u"pdf"_s).toObject();
        // A flow that is already stored wins over the book's direction, even when its value is
        // null.
        if (!pdf.contains(u"flow"_s)) {
            const QString flow = flowFor(book.pageDirection);
            if (!flow.isEmpty())
                pdf.insert(u"flow"_s, flow);
        }
        pdf.remove(u"index"_s);
        // toObject() returned a copy, so the edited object has to be put back.
        setting.insert(u"pdf"_s, pdf);
    }
    return compactText(setting);
}

// The page direction comes from the book, or is "S" without one; the other stored comic values are
// kept. For a book with direction "R", a stored {"comic":{"theme":"dark"}} keeps its theme, gains
// keepFirstSpreadAsSinglePage false and null flow and spread, and gets pageDirection "R".
QString comicDefaultViewSetting(const std::optional<QString> &stored, const BookModel *book)
{
    const QString direction = book && book->pageDirection ? *book->pageDirection : u"S"_s;
    const QJsonObject defaultComic{
        {u"pageDirection"_s, direction},
        {u"theme"_s, u"normal"_s},
        {u"keepFirstSpreadAsSinglePage"_s, false},
        {u"flow"_s, QJsonValue(QJsonValue::Null)},
        {u"spread"_s, QJsonValue(QJsonValue::Null)},
    };
    // Without a book the stored text is ignored as well, and the result holds nothing but the
    // default "comic" object.
    if (!book || !stored)
        return compactText(QJsonObject{{u"comic"_s, defaultComic}});
    QJsonObject setting = decodeObject(*stored);
    QJsonObject comic = setting.value(u"comic"_s).toObject();
    // This also covers a "comic" entry that is missing or is not an object.
    if (comic.isEmpty()) {
        comic = defaultComic;
    } else {
        // These differ from the full defaults: a partly filled object lacking a theme gets null,
        // not "normal".
        const QJsonObject missing{{u"keepFirstSpreadAsSinglePage"_s, false},
                                  {u"theme"_s, QJsonValue(QJsonValue::Null)},
                                  {u"flow"_s, QJsonValue(QJsonValue::Null)},
                                  {u"spread"_s, QJsonValue(QJsonValue::Null)}};
        for (auto it = missing.begin(); it != missing.end(); ++it) {
            if (!comic.contains(it.key()))
                comic.insert(it.key(), it.value());
        }
        // Set outside the loop because it must replace a stored direction, which may come from
        // another book: the preference is not kept per book.
        comic.insert(u"pageDirection"_s, direction);
    }
    setting.insert(u"comic"_s, comic);
    return compactText(setting);
}

// The container is held by reference and must outlive this object. The database holder is held
// through a QPointer, which turns null when the holder is destroyed.
ViewerWebViewPromptHandlerUtil::ViewerWebViewPromptHandlerUtil(QString bookId, Container &container)
    : m_bookId(std::move(bookId))
    , m_container(container)
    , m_db(&container.read<storage::DatabaseStateNotifier>())
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

// Fetch the holder through here after a wait instead of keeping a reference across it: a destroyed
// holder then gives an exception, not a dangling reference.
storage::DatabaseStateNotifier &ViewerWebViewPromptHandlerUtil::db() const
{
    if (!m_db)
        throw std::runtime_error("the database is gone");
    return *m_db;
}

storage::PrefHelper &ViewerWebViewPromptHandlerUtil::prefs() const
{
    auto *prefs = m_container.find<storage::PrefHelper>();
    if (!prefs)
        throw std::logic_error("the viewer settings need the preference store");
    return *prefs;
}

// The taskbar is hidden unless a stored row says otherwise. Books and PDFs look up their row with
// an empty episode uuid.
bool ViewerWebViewPromptHandlerUtil::storedHideTaskbar(const QString &episodeUuid) const
{
    const std::optional<ViewerSettingModel> row = db().getViewerSetting(m_bookId, episodeUuid);
    return row && row->hideTaskbar ? *row->hideTaskbar : true;
}

std::optional<qint64> ViewerWebViewPromptHandlerUtil::localPort() const
{
    return m_container.read<LocalServerStateNotifier>().port(PortKey::local);
}

void ViewerWebViewPromptHandlerUtil::save(const ViewerSettingModel &setting) { db().saveViewerSetting(setting); }

QString ViewerWebViewPromptHandlerUtil::pdfViewSettingJson(const BookModel &book) const
{
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return viewer::pdfViewSettingJson(prefs().getPdfViewerSetting(), book);
}

ViewerSettingModel ViewerWebViewPromptHandlerUtil::buildLocalBookSetting(const BookModel &book)
{
    return assembleBookSetting(book, db().getHistory(m_bookId));
}

ViewerSettingModel ViewerWebViewPromptHandlerUtil::buildLocalPdfSetting(const BookModel &book)
{
    return assemblePdfSetting(book, db().getHistory(m_bookId), false);
}

ViewerSettingModel ViewerWebViewPromptHandlerUtil::buildLocalEpisodeSetting(const EpisodeModel &episode)
{
    if (!episode.episodeUuid)
        throw std::invalid_argument("an episode's settings need its uuid");
    return assembleEpisodeSetting(episode, db().getEpisodeHistory(*episode.episodeUuid));
}

ViewerSettingModel ViewerWebViewPromptHandlerUtil::assembleBookSetting(const BookModel &book,
                                                                       const std::optional<History> &history)
{
    storage::DatabaseStateNotifier &store = db();
    ViewerSettingModel setting;
    setting.bookId = m_bookId;
    setting.episodeUuid = QString();
    setting.bookmark = store.getBookmarks(m_bookId, 0);
    setting.highlight = store.getHighlights(m_bookId, 0);
    setting.history = history;
    setting.viewSetting = prefs().getEpubViewerSetting().value_or(QLatin1String(kEmptyViewSetting));
    setting.isAudio = book.isAudio.value_or(false);
    // Read before save() below, so that the choice in the existing row carries over into the new
    // record.
    setting.hideTaskbar = storedHideTaskbar(QString());
    setting.bookName = book.contentName;
    setting.author = book.author;
    setting.viewPercent = viewPercentOf(history);
    setting.localPort = localPort();
    save(setting);
    return setting;
}

ViewerSettingModel ViewerWebViewPromptHandlerUtil::assemblePdfSetting(const BookModel &book,
                                                                      const std::optional<History> &history,
                                                                      bool online)
{
    ViewerSettingModel setting;
    // Online, the record handed over leaves the episode uuid unset; offline it is present but
    // empty.
    if (!online)
        setting.episodeUuid = QString();
    setting.pdfBookmarks = db().getPdfBookmarks(m_bookId, 0);
    setting.history = history;
    setting.viewSetting = pdfViewSettingJson(book);
    setting.isAudio = book.isAudio.value_or(false);
    setting.hideTaskbar = storedHideTaskbar(QString());
    setting.bookName = book.contentName;
    setting.author = book.author;
    setting.viewPercent = viewPercentOf(history);
    setting.localPort = localPort();
    // Direction "S" marks the book as a comic whatever its file type is.
    setting.isComic = book.fileTypeCode == FileTypeCode::comics || book.pageDirection == u"S"_s;
    setting.pageDirection = book.pageDirection;
    PagoraLog::debug(u"viewer "_s + QString::fromUtf8(setting.toJson().toText()));
    // The row needs the book id, by which storedHideTaskbar() finds it on the next build; the id
    // goes on a copy because the returned record must stay without one.
    ViewerSettingModel stored = setting;
    stored.bookId = m_bookId;
    save(stored);
    return setting;
}

ViewerSettingModel
ViewerWebViewPromptHandlerUtil::assembleEpisodeSetting(const EpisodeModel &episode,
                                                       const std::optional<EpisodeHistoryModel> &history)
{
    if (!episode.episodeUuid)
        throw std::invalid_argument("an episode's settings need its uuid");
    const QString uuid = *episode.episodeUuid;
    storage::DatabaseStateNotifier &store = db();
    // Points into the caller's episode and may be null, so each use below checks it first.
    const BookModel *book = episode.book ? &*episode.book : nullptr;
    ViewerSettingModel setting;
    setting.bookId = m_bookId;
    setting.episodeUuid = uuid;
    setting.episodeBookmark = store.getEpisodeBookmarks(uuid);
    setting.episodeHighlight = store.getEpisodeHighlights(uuid);
    setting.episodeHistory = history;
    // Story comics and webtoons get the completed comic setting; other episodes, and those without
    // a book, get the EPUB preference as stored, or {} if there is none.
    setting.viewSetting = book && isStoryImageType(book->fileTypeCode)
        ? comicDefaultViewSetting(prefs().getStoryImageViewerSetting(), book)
        : prefs().getEpubViewerSetting().value_or(QLatin1String(kEmptyViewSetting));
    setting.isAudio = book ? book->isAudio.value_or(false) : false;
    setting.hideTaskbar = storedHideTaskbar(uuid);
    if (book) {
        setting.bookName = book->contentName;
        setting.author = book->author;
    }
    setting.localPort = localPort();
    save(setting);
    return setting;
}

// Members are read before the wait and not after it; the host, the repository and the book id are
// locals that last until the reply arrives. A missing host setting becomes an empty string, and a
// reply without data gives an empty result.
QCoro::Task<std::optional<ViewerHistoryModel>> ViewerWebViewPromptHandlerUtil::fetchViewerHistory() const
{
    const QString host = m_container.read<FlavorConfig>().variable(hostkeys::apiHost).value_or(QString());
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    const QString bookId = m_bookId;
    QCoro::Task<BaseResponseModel<ViewerHistoryModel>> fetching = repository.getViewerHistory(host, bookId);
    const BaseResponseModel<ViewerHistoryModel> reply = co_await std::move(fetching);
    co_return reply.respData;
}

} // namespace tindral::viewer
