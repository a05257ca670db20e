/*
 * Reads the licence list built into the client and orders it for display. ossLicenses maps each
 * JSON object to a Package and is lenient about types: a missing or mistyped field becomes an
 * empty or false value instead of an error. Sorting is a separate step, so a caller that wants the
 * build's order can leave it out.
 */
#include "ui/dialogs/oss_licenses.h"

#include "service/log/pagora_log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

// Folds a missing key, a value that is not a string and "" into nothing. link depends on this: a
// repository of "" must not win over a filled homepage.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QString value = object.value(key).toString();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

} // namespace

QString Package::link() const { return repository.value_or(homepage.value_or(QString())); }

QList<Package> ossLicenses()
{
    QFile file(QString::fromLatin1(kOssLicensesResource));
    if (!file.open(QIODevice::ReadOnly)) {
        PagoraLog::error(u"the licence list is missing from the build"_s);
        return {};
    }
    QList<Package> packages;
    // Text that does not parse, or whose top level is not an array, yields no entries and so an
    // empty list.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        packages.append(Package{
            .name = entry.value(u"name"_s).toString(),
            .description = entry.value(u"description"_s).toString(),
            .homepage = optionalText(entry, u"homepage"_s),
            .repository = optionalText(entry, u"repository"_s),
            .authors = texts(entry.value(u"authors"_s)),
            .version = entry.value(u"version"_s).toString(),
            .license = entry.value(u"license"_s).toString(),
            .isMarkdown = entry.value(u"isMarkdown"_s).toBool(),
            .isSdk = entry.value(u"isSdk"_s).toBool(),
            .dependencies = texts(entry.value(u"dependencies"_s)),
        });
    }
    return packages;
}

// Works on its own copy, so the caller's list keeps its order. Packages with equal names stay in
// their incoming order; "Zlib" comes before "abc" because Z is 90 and a is 97.
QList<Package> sortedByName(QList<Package> packages)
{
    // QString compares UTF-16 code units: the names' character codes, not a locale's order.
    std::stable_sort(packages.begin(), packages.end(),
                     [](const Package &a, const Package &b) { return a.name < b.name; });
    return packages;
}

} // namespace tindral::ui
