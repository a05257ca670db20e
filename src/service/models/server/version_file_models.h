#pragma once

// The manifests of the install host: reader packages and reader scripts per environment, and the
// minimum desktop-application versions.

#include "service/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace tindral {

struct ReaderModel final
{
    std::optional<QString> name; // the package's name
    std::optional<QString> version;

    [[nodiscard]] static ReaderModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The reader packages of one environment, one per reader kind.
struct EnvModel final
{
    std::optional<ReaderModel> pspdf;
    std::optional<ReaderModel> spinoff;
    std::optional<ReaderModel> epub;
    std::optional<ReaderModel> story;
    std::optional<ReaderModel> webtoon;

    [[nodiscard]] static EnvModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // The kinds present, in install order: pspdf, spinoff, epub, story, webtoon.
    [[nodiscard]] QList<std::pair<QString, ReaderModel>> readers() const;
};

struct VersionModel final
{
    std::optional<qint64> size;
    std::optional<QString> name;
    std::optional<QString> version;

    [[nodiscard]] static VersionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The script packages of one environment.
struct EpubJsModel final
{
    std::optional<VersionModel> epubjs;
    std::optional<VersionModel> comic;

    [[nodiscard]] static EpubJsModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // The comic reader's scripts for a book read as a comic, the EPUB reader's otherwise.
    [[nodiscard]] const std::optional<VersionModel> &scriptsFor(bool isComic) const { return isComic ? comic : epubjs; }
};

// Which entry of a per-environment manifest an environment setting selects: "production" →
// release, "stage" → stage, "development" → dev, anything else → none.
template<class Env>
[[nodiscard]] std::optional<Env> selectEnvironment(const std::optional<Env> &release, const std::optional<Env> &stage,
                                                   const std::optional<Env> &dev, const QString &environment)
{
    if (environment == QLatin1String("production"))
        return release;
    if (environment == QLatin1String("stage"))
        return stage;
    if (environment == QLatin1String("development"))
        return dev;
    return std::nullopt;
}

// "/fpcv-reader/version.json"
struct TindralReaderVersionModel final
{
    std::optional<EnvModel> release;
    std::optional<EnvModel> stage;
    std::optional<EnvModel> dev;

    [[nodiscard]] static TindralReaderVersionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] std::optional<EnvModel> forEnvironment(const QString &environment) const
    {
        return selectEnvironment(release, stage, dev, environment);
    }
};

// "/lib/version.json"
struct TindralJsVersionModel final
{
    std::optional<EpubJsModel> release;
    std::optional<EpubJsModel> stage;
    std::optional<EpubJsModel> dev;

    [[nodiscard]] static TindralJsVersionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] std::optional<EpubJsModel> forEnvironment(const QString &environment) const
    {
        return selectEnvironment(release, stage, dev, environment);
    }
};

struct PlatformEnvModel final
{
    std::optional<QString> windows;
    std::optional<QString> macos;

    [[nodiscard]] static PlatformEnvModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct MinModel final
{
    std::optional<QString> windows;
    std::optional<QString> macos; // compared with the running version at start-up
    std::optional<QString> test;

    [[nodiscard]] static MinModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// "/tindral/tindral_desktop_version.json"
struct TindralDesktopVersionModel final
{
    std::optional<QMap<QString, PlatformEnvModel>> versions; // every value must be an object
    std::optional<MinModel> min;

    [[nodiscard]] static TindralDesktopVersionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
