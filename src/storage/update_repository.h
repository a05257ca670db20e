#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral::storage {

// One entry of the release notes shipped with the application.
struct UpdateListModel
{
    std::optional<QString> version;
    std::optional<qint64> majorVersion;
    std::optional<qint64> minorVersion;
    std::optional<qint64> patchVersion;
    std::optional<qint64> versionCode;
    std::optional<QList<QString>> contentList;

    static UpdateListModel fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const UpdateListModel &) const = default;
};

class UpdateRepository final
{
public:
    static constexpr auto kAssetPath = ":/assets/json/update_list_mac.json";

    explicit UpdateRepository(QString assetPath = QString::fromLatin1(kAssetPath));

    // Throws when the asset is missing, not JSON, or holds a wrongly typed entry; a document
    // without a "data" list gives an empty list.
    [[nodiscard]] QList<UpdateListModel> getUpdateList() const;

private:
    QString m_assetPath;
};

} // namespace tindral::storage
