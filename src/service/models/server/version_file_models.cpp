/*
 * Converts manifests between JSON and nested models. The reader and script manifests read their
 * environments through readPerEnvironment, which builds an EnvModel or EpubJsModel for each, and
 * these in turn build the ReaderModel or VersionModel leaves; toJson walks the same path back. The
 * table kReaderKinds drives the EnvModel methods, so they share one set of keys and one order. The
 * desktop manifest walks its versions object by hand, because the keys there are data and not
 * fixed names.
 */
#include "service/models/server/version_file_models.h"

#include "service/models/base/model_json.h"

using namespace Qt::StringLiterals;

namespace tindral {

ReaderModel ReaderModel::fromJson(const QJsonObject &json)
{
    // The braces fill members by position, so the order must follow the declaration; both members
    // are optional texts, and a swap would still compile.
    return {json::readString(json, u"name"_s), json::readString(json, u"version"_s)};
}

json::OrderedObject ReaderModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"name"_s, name);
    json::put(json, u"version"_s, version);
    return json;
}

namespace {

// The reader kinds in install order, by key.
constexpr std::pair<QStringView, std::optional<ReaderModel> EnvModel::*> kReaderKinds[] = {
    {u"pspdf", &EnvModel::pspdf}, {u"spinoff", &EnvModel::spinoff}, {u"epub", &EnvModel::epub},
    {u"story", &EnvModel::story}, {u"webtoon", &EnvModel::webtoon},
};

} // namespace

EnvModel EnvModel::fromJson(const QJsonObject &json)
{
    EnvModel env;
    // Each entry pairs a key with a pointer to member, so for "epub" the expression env.*reader is
    // env.epub. A new kind needs a table entry as well as a field, or reading, writing and
    // readers() all pass it by.
    for (const auto &[kind, reader] : kReaderKinds)
        env.*reader = json::readModel<ReaderModel>(json, kind.toString());
    return env;
}

json::OrderedObject EnvModel::toJson() const
{
    json::OrderedObject json;
    for (const auto &[kind, reader] : kReaderKinds)
        json::putModel(json, kind.toString(), this->*reader);
    return json;
}

QList<std::pair<QString, ReaderModel>> EnvModel::readers() const
{
    QList<std::pair<QString, ReaderModel>> list;
    for (const auto &[kind, reader] : kReaderKinds) {
        // Kinds without a package are skipped, so with only webtoon and pspdf set the list holds
        // pspdf, then webtoon.
        if (this->*reader)
            list.append({kind.toString(), *(this->*reader)});
    }
    return list;
}

VersionModel VersionModel::fromJson(const QJsonObject &json)
{
    return {json::readInt(json, u"size"_s), json::readString(json, u"name"_s), json::readString(json, u"version"_s)};
}

json::OrderedObject VersionModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"size"_s, size);
    json::put(json, u"name"_s, name);
    json::put(json, u"version"_s, version);
    return json;
}

EpubJsModel EpubJsModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<VersionModel>(json, u"epubjs"_s), json::readModel<VersionModel>(json, u"comic"_s)};
}

json::OrderedObject EpubJsModel::toJson() const
{
    json::OrderedObject json;
    json::putModel(json, u"epubjs"_s, epubjs);
    json::putModel(json, u"comic"_s, comic);
    return json;
}

namespace {
// Manifest must be an aggregate that declares release, stage and dev in this order, each an
// optional Env. Reordering those members would still compile but give one environment the packages
// of another.
template<class Manifest, class Env>
Manifest readPerEnvironment(const QJsonObject &json)
{
    return {json::readModel<Env>(json, u"release"_s), json::readModel<Env>(json, u"stage"_s),
            json::readModel<Env>(json, u"dev"_s)};
}

// Reaches the members by name, so unlike the reading side it does not depend on their declaration
// order.
template<class Manifest>
json::OrderedObject writePerEnvironment(const Manifest &manifest)
{
    json::OrderedObject json;
    json::putModel(json, u"release"_s, manifest.release);
    json::putModel(json, u"stage"_s, manifest.stage);
    json::putModel(json, u"dev"_s, manifest.dev);
    return json;
}
} // namespace

TindralReaderVersionModel TindralReaderVersionModel::fromJson(const QJsonObject &json)
{
    return readPerEnvironment<TindralReaderVersionModel, EnvModel>(json);
}

json::OrderedObject TindralReaderVersionModel::toJson() const { return writePerEnvironment(*this); }

TindralJsVersionModel TindralJsVersionModel::fromJson(const QJsonObject &json)
{
    return readPerEnvironment<TindralJsVersionModel, EpubJsModel>(json);
}

json::OrderedObject TindralJsVersionModel::toJson() const { return writePerEnvironment(*this); }

PlatformEnvModel PlatformEnvModel::fromJson(const QJsonObject &json)
{
    return {json::readString(json, u"windows"_s), json::readString(json, u"macos"_s)};
}

json::OrderedObject PlatformEnvModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"windows"_s, windows);
    json::put(json, u"macos"_s, macos);
    return json;
}

MinModel MinModel::fromJson(const QJsonObject &json)
{
    return {json::readString(json, u"windows"_s), json::readString(json, u"macos"_s),
            json::readString(json, u"test"_s)};
}

json::OrderedObject MinModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"windows"_s, windows);
    json::put(json, u"macos"_s, macos);
    json::put(json, u"test"_s, test);
    return json;
}

TindralDesktopVersionModel TindralDesktopVersionModel::fromJson(const QJsonObject &json)
{
    TindralDesktopVersionModel model;
    if (const std::optional<QJsonObject> versions = json::readObject(json, u"versions"_s)) {
        QMap<QString, PlatformEnvModel> map;
        for (auto it = versions->constBegin(); it != versions->constEnd(); ++it) {
            // Checked first because toObject() turns a non-object into an empty object, and a bad
            // entry would then pass as a version with no platforms. An entry "1.2.0" holding a
            // text throws with the path versions.1.2.0, and the whole manifest is given up.
            if (!it.value().isObject())
                throw json::JsonTypeError(u"versions."_s + it.key(), "object", it.value());
            map.insert(it.key(), PlatformEnvModel::fromJson(it.value().toObject()));
        }
        // Set even when the map is empty, which keeps an empty versions object distinct from none:
        // toJson writes the former back as an empty object and leaves the latter out.
        model.versions = map;
    }
    model.min = json::readModel<MinModel>(json, u"min"_s);
    return model;
}

json::OrderedObject TindralDesktopVersionModel::toJson() const
{
    json::OrderedObject json;
    if (versions) {
        // The entries arrive in QMap key order, which compares text and not version numbers, so
        // "1.10.0" is written before "1.9.0".
        json::OrderedObject map;
        for (auto it = versions->constBegin(); it != versions->constEnd(); ++it)
            map.insert(it.key(), it.value().toJson());
        json.insert(u"versions"_s, map);
    }
    json::putModel(json, u"min"_s, min);
    return json;
}

} // namespace tindral
