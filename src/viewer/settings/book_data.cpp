/*
 * Builds the JSON reply that a reader page gets about its book. The context's record is first
 * updated in place and turned into JSON, then entries from the context, the window's book and the
 * caller's inputs are laid over it, a later insert replacing an earlier value under the same key.
 * A failure while building is logged and four fallback entries take over; the closing entries are
 * added in either case. The text form logs the same text that it returns.
 */
#include "viewer/settings/book_data.h"

#include "service/log/pagora_log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

const QJsonValue kNull(QJsonValue::Null);

// An absent episode becomes JSON null, so its key is still present in the reply.
QJsonValue episodeJson(const std::optional<EpisodeModel> &episode, const std::optional<QString> &author)
{
    return episode ? QJsonValue(episode->toJson(author).toObject()) : kNull;
}

// The entries up to "episode_type_code": everything that reads the record.
void addRecordEntries(QJsonObject &data, const ViewerWindowContext &context)
{
    const ViewerSettingModel &setting = context.viewerSetting;
    const std::optional<QString> &author = context.book.author;
    const std::optional<EpisodeNextModel> &next = setting.nextEpisode;
    data.insert(u"nextEpisode"_s, episodeJson(next ? next->next : std::nullopt, author));
    data.insert(u"prevEpisode"_s, episodeJson(next ? next->previous : std::nullopt, author));
    // A PDF record's bookmarks move to "bookmark", replacing whatever the record had there, so
    // either kind of bookmark arrives under one key.
    if (data.contains(u"pdfBookmarks"_s)) {
        data.insert(u"bookmark"_s, data.value(u"pdfBookmarks"_s));
        data.remove(u"pdfBookmarks"_s);
    }
    // Sent as text, not as a JSON boolean: an unset flag becomes the string "null".
    data.insert(u"hideTaskbar"_s, setting.hideTaskbar ? (*setting.hideTaskbar ? u"true"_s : u"false"_s) : u"null"_s);
    data.insert(u"bookName"_s, context.title());
    const EpisodeModel *episode = context.episodePtr();
    data.insert(u"sortNumber"_s, episode && episode->sortNumber ? QJsonValue(*episode->sortNumber) : kNull);
    data.insert(u"totalCount"_s, context.book.seriesCount ? QJsonValue(*context.book.seriesCount) : kNull);
    data.insert(u"episode_type_code"_s,
                episode && episode->episodeTypeCode ? QJsonValue(*episode->episodeTypeCode) : kNull);
}

} // namespace

QJsonObject buildBookData(ViewerWindowContext &context, BookDataChannel channel, const BookDataInputs &inputs)
{
    ViewerSettingModel &setting = context.viewerSetting;
    // This and the location change must come before toJson(), which would otherwise write the old
    // values. An unknown port leaves the record's own in place.
    if (channel == BookDataChannel::webMessage && inputs.currentLocalPort)
        setting.localPort = *inputs.currentLocalPort;
    // An empty location keeps the stored one, and a record without a history does not get one
    // here.
    if (!context.location.isEmpty() && setting.history)
        setting.history->location = context.location;

    QJsonObject data;
    try {
        data = setting.toJson().toObject();
        addRecordEntries(data, context);
        const std::optional<QString> &thumb = context.windowBook.contentThumbUrl;
        data.insert(u"corverImage"_s, thumb && !thumb->isEmpty() ? *thumb : inputs.noThumbnailUrl);
        data.insert(u"opacity"_s, inputs.opacity ? QJsonValue(*inputs.opacity) : kNull);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"Error while building getBookData map: "_s + QString::fromUtf8(e.what()) + u"\n"_s);
        PagoraLog::error(u"Create webview error"_s, {.error = QString::fromUtf8(e.what())});
        // Entries inserted before the failure stay in the object; these four replace their own
        // keys whether or not they were reached.
        data.insert(u"bookmark"_s, QJsonArray());
        data.insert(u"opacity"_s, kNull);
        data.insert(u"hideTaskbar"_s, u"false"_s);
        data.insert(u"bookName"_s, QString());
    }
    // Also over the fallback entries: both come from a book alone, the item's and the window's.
    data.insert(u"audioCode"_s, BookModel::isAudioFileType(context.book.fileTypeCode) ? u"mp3"_s : QString());
    const std::optional<FileTypeCode> &windowType = context.windowBook.fileTypeCode;
    // A missing type is sent as an empty string, not as null.
    data.insert(u"fileTypeCode"_s, windowType ? QJsonValue(serviceCode(*windowType)) : QJsonValue(QString()));
    data.insert(u"env"_s, inputs.env);
    data.insert(u"ttsYn"_s, context.book.ttsYn.value_or(u"Y"_s));
    data.insert(u"webviewVersion"_s, context.webViewVersion);
    return data;
}

QString bookDataText(ViewerWindowContext &context, BookDataChannel channel, const BookDataInputs &inputs)
{
    const QString text
        = QString::fromUtf8(QJsonDocument(buildBookData(context, channel, inputs)).toJson(QJsonDocument::Compact));
    PagoraLog::debug(
        (channel == BookDataChannel::prompt ? u"@@ setPromptHandler setting : "_s : u"@@ getBookData setting : "_s)
        + text);
    return text;
}

} // namespace tindral::viewer
