/*
 * Reads and writes the core book fields plus one nested "episode", which goes last in the JSON,
 * and clones to its own type so that a copy through a base pointer keeps it.
 */
#include "service/models/book/last_read_model.h"

#include "service/models/base/model_json.h"

using namespace Qt::StringLiterals;

namespace tindral {

LastReadModel LastReadModel::fromJson(const QJsonObject &json)
{
    LastReadModel book;
    readCoreFields(book, json);
    book.episode = json::readModel<EpisodeModel>(json, u"episode"_s);
    return book;
}

json::OrderedObject LastReadModel::toJson() const
{
    json::OrderedObject json = writeCoreFields();
    json::putModel(json, u"episode"_s, episode);
    return json;
}

std::shared_ptr<DownloadBookModel> LastReadModel::clone() const { return std::make_shared<LastReadModel>(*this); }

} // namespace tindral
