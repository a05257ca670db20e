/*
 * Reads the bundled release notes and turns them into a list of entries. getUpdateList loads the
 * whole asset, checks it in stages and hands each element of its "data" array to fromJson, which
 * fills one entry; toJson writes an entry back under the same keys. Nothing is cached, so each
 * call opens and parses the asset again.
 */
#include "storage/update_repository.h"

#include "service/json/json_fields.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace tindral::storage {

UpdateListModel UpdateListModel::fromJson(const QJsonObject &json)
{
    UpdateListModel model;
    model.version = json::readString(json, QStringLiteral("version"));
    model.majorVersion = json::readInt(json, QStringLiteral("majorVersion"));
    model.minorVersion = json::readInt(json, QStringLiteral("minorVersion"));
    model.patchVersion = json::readInt(json, QStringLiteral("patchVersion"));
    model.versionCode = json::readInt(json, QStringLiteral("versionCode"));
    model.contentList = json::readList(json, QStringLiteral("contentList"), json::stringElement);
    return model;
}

QJsonObject UpdateListModel::toJson() const
{
    QJsonObject json;
    json::put(json, QStringLiteral("version"), version);
    json::put(json, QStringLiteral("majorVersion"), majorVersion);
    json::put(json, QStringLiteral("minorVersion"), minorVersion);
    json::put(json, QStringLiteral("patchVersion"), patchVersion);
    json::put(json, QStringLiteral("versionCode"), versionCode);
    json::putList(json, QStringLiteral("contentList"), contentList,
                  [](const QString &line) { return QJsonValue(line); });
    return json;
}

UpdateRepository::UpdateRepository(QString assetPath)
    : m_assetPath(std::move(assetPath))
{
}

QList<UpdateListModel> UpdateRepository::getUpdateList() const
{
    QFile file(m_assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(m_assetPath, file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Has to come before the object check: a failed parse leaves a null document, which is not an
    // object either, and the message would then lose the parser's reason.
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(
            QStringLiteral("%1 is not JSON: %2").arg(m_assetPath, error.errorString()).toStdString());
    if (!document.isObject())
        throw std::runtime_error(QStringLiteral("%1: the top level is not an object").arg(m_assetPath).toStdString());
    // A missing key gives an undefined value, which is not an array, so {} and {"data": null} both
    // return an empty list, while {"data": [{}, {}]} goes on to two elements.
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray())
        return {};
    QList<UpdateListModel> entries;
    for (const QJsonValue &element : data.toArray())
        entries.append(UpdateListModel::fromJson(json::objectElement(element)));
    return entries;
}

} // namespace tindral::storage
