#pragma once

// Keeps the two scripts that the install host updates apart from the reader packages — the EPUB
// reader's lib/ePub.js and the webtoon reader's lib/comic.js — at the version listed for the
// current environment. A new script is downloaded beside the old one, checked against its listed
// size and only then renamed over it, so a failed update leaves the script that was there.

#include "service/container/container.h"
#include "service/models/server/version_file_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::library {

class ReaderInstaller;

// One of the two scripts and what belongs to it.
struct ReaderScript
{
    bool isComic = false;
    QString reader; // the reader holding it, installed from its shipped archive when missing
    QString relativePath; // below the reader's folder
    QString versionKey; // the preference of the version downloaded last
    QString pathKey; // the preference of the file's absolute path
    QString errorText; // what a failure writes to the error log
};

class ReaderScriptUpdater final
{
public:
    static constexpr auto kScriptFolderPath = "/lib";

    explicit ReaderScriptUpdater(Container &container);

    [[nodiscard]] static const ReaderScript &epubScript();
    [[nodiscard]] static const ReaderScript &comicScript();
    // <support>/<reader>_reader/<relative path>
    [[nodiscard]] static QString scriptPath(const ReaderScript &script);

    // The listed script of the current environment (the comic one when `isComic`); none when the
    // version file cannot be had, after installing a missing EPUB reader. Never throws.
    QCoro::Task<std::optional<VersionModel>> downloadEpubJsJson(bool isComic = false);
    // Bring ePub.js, then comic.js, to the listed version. Never throw.
    QCoro::Task<void> downloadJsFiles();
    QCoro::Task<void> downloadComicJsFiles();

private:
    QCoro::Task<void> update(ReaderScript script);
    // Downloads beside the target, checks the size and renames over it; throws on any failure.
    QCoro::Task<void> replaceScript(ReaderScript script, VersionModel model);

    Container &m_container;
    // Coroutines suspended while the container goes check it before they touch anything again.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::ReaderScriptUpdater>
{
    static std::unique_ptr<library::ReaderScriptUpdater> create(Container &container)
    {
        return std::make_unique<library::ReaderScriptUpdater>(container);
    }
};
} // namespace tindral
