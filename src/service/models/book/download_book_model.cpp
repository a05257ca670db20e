/*
 * Makes, copies, hashes and prints queue items; hash and clone are virtual so that containers of
 * base pointers also serve derived kinds.
 */
#include "service/models/book/download_book_model.h"

#include "service/models/base/text_form.h"

#include <QHashFunctions>

namespace tindral {

DownloadBookModel DownloadBookModel::request(std::optional<QString> bookId, std::optional<QString> episodeUuid,
                                             std::optional<bool> isEpisode)
{
    DownloadBookModel item;
    item.bookId = std::move(bookId);
    item.episodeUuid = std::move(episodeUuid);
    item.isEpisode = isEpisode;
    return item;
}

// Hashes the address to agree with isSameItem, which compares addresses here. A type that
// overrides isSameItem must override this too, or equal items fall into different buckets.
std::size_t DownloadBookModel::itemHash(std::size_t seed) const { return qHash(static_cast<const void *>(this), seed); }

std::shared_ptr<DownloadBookModel> DownloadBookModel::clone() const
{
    return std::make_shared<DownloadBookModel>(*this);
}

QString DownloadBookModel::toString() const
{
    return TextForm(QStringLiteral("DownloadBookModel"))
        .add("bookId", bookId)
        .add("episodeUuid", episodeUuid)
        .add("isEpisode", isEpisode)
        .add("state", state)
        .add("loadPercentage", loadPercentage)
        .str();
}

} // namespace tindral
