#pragma once

#include "service/models/episode/episode_model.h"

namespace tindral {

// The book the member read last, with the episode being read when it is a serial. Its reader takes
// fewer keys than BookModel's and none of its normalisation; equality, copyWith and the row form
// are the book's.
struct LastReadModel final : BookModel
{
    std::optional<EpisodeModel> episode;

    LastReadModel() = default;
    explicit LastReadModel(std::optional<QString> id)
        : BookModel(std::move(id))
    {
    }

    [[nodiscard]] static LastReadModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;

    [[nodiscard]] std::shared_ptr<DownloadBookModel> clone() const override;
};

} // namespace tindral
