#pragma once

// The install host's reader packages and scripts on the fake service: version files per
// environment, and as packages and scripts the very readers the build packs for the client
// (never placeholders), so an online start installs real readers. Tests serve their own
// packages too (corrupt, hostile) through servePackage.
//
//   FakeInstallHost host(service);
//   host.listReaders(envnames::production, {{"epub", "epub_reader.zip", "2.0.0"}});
//   host.serveBuiltPackage("epub_reader.zip", "epub");

#include "support/fake_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral::test {

// Where the build assembles the readers: <dir>/<reader>_reader/ and <dir>/<reader>_reader.zip.
[[nodiscard]] QString builtReadersFolder();
// The packed reader as the client ships it. Throws std::runtime_error when it is missing.
[[nodiscard]] QByteArray builtReaderPackage(const QString &reader);
// One file of the assembled reader ("lib/ePub.js"). Throws std::runtime_error when it is missing.
[[nodiscard]] QByteArray builtReaderFile(const QString &reader, const QString &relativePath);

// An entry of "/fpcv-reader/version.json"; absent fields are left out.
struct ReaderListing
{
    QString reader; // "epub", "pspdf", …
    std::optional<QString> name;
    std::optional<QString> version;
};

// An entry of "/lib/version.json": key "epubjs" or "comic".
struct ScriptListing
{
    QString key;
    std::optional<QString> name;
    std::optional<QString> version;
    std::optional<qint64> size;
};

// {"release", "stage", "dev"} with the listings under the entry of `environment` ("production",
// "stage" or "development") and the other entries empty.
[[nodiscard]] QJsonObject readerVersionFile(const QString &environment, const QList<ReaderListing> &listings);
[[nodiscard]] QJsonObject scriptVersionFile(const QString &environment, const QList<ScriptListing> &listings);

class FakeInstallHost
{
public:
    static constexpr auto kReaderVersionPath = "/fpcv-reader/version.json";
    static constexpr auto kScriptVersionPath = "/lib/version.json";

    explicit FakeInstallHost(FakeService &service);

    void listReaders(const QString &environment, const QList<ReaderListing> &listings);
    void listScripts(const QString &environment, const QList<ScriptListing> &listings);
    // "/fpcv-reader/<name>"
    void servePackage(const QString &name, const QList<FakeReply> &replies);
    void serveBuiltPackage(const QString &name, const QString &reader);
    // "/lib/<name>"
    void serveScript(const QString &name, const FakeReply &reply);

    [[nodiscard]] static QString packagePath(const QString &name);
    [[nodiscard]] static QString scriptPath(const QString &name);
    [[nodiscard]] static FakeReply zip(const QByteArray &bytes);
    [[nodiscard]] static FakeReply script(const QByteArray &bytes);

private:
    FakeService &m_service;
};

// The local run: both version files list, in every environment, one newer EPUB reader and both
// scripts, all taken from the build.
void answerInstallHost(FakeService &service);

} // namespace tindral::test
