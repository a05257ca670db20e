/*
 * Builds the install host's version files, reader packages and scripts and registers them as GET
 * routes on a FakeService. Package and script bytes are read at call time from the folder that
 * TINDRAL_READERS_DIR names when compiling, so a missing build output throws instead of giving an
 * empty reply. FakeInstallHost holds only a reference to the service, which must therefore outlive
 * it. answerInstallHost uses that class for the package and the scripts, but merges and registers
 * the two version files itself, because listReaders and listScripts fill a single environment per
 * file.
 */
#include "support/fake_install_host.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <stdexcept>

#ifndef TINDRAL_READERS_DIR
#error "TINDRAL_READERS_DIR names the folder the build packs the readers into"
#endif

namespace tindral::test {
namespace {

// The version file's entry of each environment setting.
QString entryOf(const QString &environment)
{
    if (environment == QLatin1String("stage"))
        return QStringLiteral("stage");
    if (environment == QLatin1String("development"))
        return QStringLiteral("dev");
    // "production" ends here, and so does any name not matched above.
    return QStringLiteral("release");
}

// With "stage" and an entry E the result is {"release": {}, "stage": E, "dev": {}}: the other two
// keys stay present but empty.
QJsonObject perEnvironment(const QString &environment, const QJsonObject &entry)
{
    QJsonObject file{{QStringLiteral("release"), QJsonObject()},
                     {QStringLiteral("stage"), QJsonObject()},
                     {QStringLiteral("dev"), QJsonObject()}};
    // insert() replaces the empty object already stored under that key.
    file.insert(entryOf(environment), entry);
    return file;
}

// Throws with the path in the message, so an unbuilt reader shows up here and not later as a
// broken install.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1 (is the readers target built?)").arg(path).toStdString());
    return file.readAll();
}

// The local run's newer EPUB reader: any stored version differs from it once.
const QString kLocalReaderVersion = QStringLiteral("1.0.1-local");
const QString kLocalScriptVersion = QStringLiteral("1.0.0-local");

} // namespace

QString builtReadersFolder() { return QStringLiteral(TINDRAL_READERS_DIR); }

QByteArray builtReaderPackage(const QString &reader)
{
    // "epub" becomes "<folder>/epub_reader.zip"; the unpacked files sit beside it in
    // "epub_reader/".
    return readWhole(QDir(builtReadersFolder()).filePath(reader + QStringLiteral("_reader.zip")));
}

QByteArray builtReaderFile(const QString &reader, const QString &relativePath)
{
    return readWhole(QDir(builtReadersFolder()).filePath(reader + QStringLiteral("_reader/") + relativePath));
}

QJsonObject readerVersionFile(const QString &environment, const QList<ReaderListing> &listings)
{
    QJsonObject entry;
    // Entries are keyed by reader, so a reader listed twice keeps only its last listing.
    for (const ReaderListing &listing : listings) {
        QJsonObject reader;
        // An unset optional leaves the key out, while a set but empty text is written as "". Tests
        // can tell the two cases apart.
        if (listing.name)
            reader.insert(QStringLiteral("name"), *listing.name);
        if (listing.version)
            reader.insert(QStringLiteral("version"), *listing.version);
        entry.insert(listing.reader, reader);
    }
    return perEnvironment(environment, entry);
}

QJsonObject scriptVersionFile(const QString &environment, const QList<ScriptListing> &listings)
{
    QJsonObject entry;
    // As with the readers, a repeated key keeps the last listing, and unset fields are left out.
    for (const ScriptListing &listing : listings) {
        QJsonObject script;
        if (listing.size)
            script.insert(QStringLiteral("size"), *listing.size);
        if (listing.name)
            script.insert(QStringLiteral("name"), *listing.name);
        if (listing.version)
            script.insert(QStringLiteral("version"), *listing.version);
        entry.insert(listing.key, script);
    }
    return perEnvironment(environment, entry);
}

FakeInstallHost::FakeInstallHost(FakeService &service)
    : m_service(service)
{
}

void FakeInstallHost::listReaders(const QString &environment, const QList<ReaderListing> &listings)
{
    m_service.on(FakeHost::install, "GET", QLatin1String(kReaderVersionPath),
                 FakeReply::json(readerVersionFile(environment, listings)));
}

void FakeInstallHost::listScripts(const QString &environment, const QList<ScriptListing> &listings)
{
    m_service.on(FakeHost::install, "GET", QLatin1String(kScriptVersionPath),
                 FakeReply::json(scriptVersionFile(environment, listings)));
}

// Several replies are handed out in order, one per request, and the last one then repeats; a
// corrupt package followed by a good one makes a retry test.
void FakeInstallHost::servePackage(const QString &name, const QList<FakeReply> &replies)
{
    m_service.on(FakeHost::install, "GET", packagePath(name), replies);
}

// `name` is the file name in the address and `reader` picks the build output, so a package can be
// served under another name than its own. The single reply answers repeated downloads.
void FakeInstallHost::serveBuiltPackage(const QString &name, const QString &reader)
{
    servePackage(name, {zip(builtReaderPackage(reader))});
}

void FakeInstallHost::serveScript(const QString &name, const FakeReply &reply)
{
    m_service.on(FakeHost::install, "GET", scriptPath(name), reply);
}

QString FakeInstallHost::packagePath(const QString &name) { return QStringLiteral("/fpcv-reader/") + name; }

QString FakeInstallHost::scriptPath(const QString &name) { return QStringLiteral("/lib/") + name; }

FakeReply FakeInstallHost::zip(const QByteArray &bytes)
{
    FakeReply reply;
    reply.body = bytes;
    reply.contentType = "application/zip";
    return reply;
}

FakeReply FakeInstallHost::script(const QByteArray &bytes)
{
    FakeReply reply;
    reply.body = bytes;
    reply.contentType = "application/javascript";
    return reply;
}

void answerInstallHost(FakeService &service)
{
    FakeInstallHost host(service);
    const QString package = QStringLiteral("epub_reader.zip");
    // Both scripts are read before the version files are built, because their sizes are listed
    // there. The same bytes are served below, so listed size and body agree.
    const QByteArray epubScript = builtReaderFile(QStringLiteral("epub"), QStringLiteral("lib/ePub.js"));
    const QByteArray comicScript = builtReaderFile(QStringLiteral("webtoon"), QStringLiteral("lib/comic.js"));
    QJsonObject readers;
    QJsonObject scripts;
    // Each pass builds a complete three-entry file and copies out the one entry it filled. For
    // "development" that is "dev"; after three passes no entry is left empty.
    for (const QString &environment :
         {QStringLiteral("production"), QStringLiteral("stage"), QStringLiteral("development")}) {
        readers.insert(entryOf(environment),
                       readerVersionFile(environment, {{QStringLiteral("epub"), package, kLocalReaderVersion}})
                           .value(entryOf(environment)));
        scripts.insert(
            entryOf(environment),
            scriptVersionFile(
                environment,
                {{QStringLiteral("epubjs"), QStringLiteral("ePub.js"), kLocalScriptVersion, epubScript.size()},
                 {QStringLiteral("comic"), QStringLiteral("comic.js"), kLocalScriptVersion, comicScript.size()}})
                .value(entryOf(environment)));
    }
    // One route per version file holds all three environments, so the client's setting does not
    // matter in a local run.
    service.on(FakeHost::install, "GET", QLatin1String(FakeInstallHost::kReaderVersionPath), FakeReply::json(readers));
    service.on(FakeHost::install, "GET", QLatin1String(FakeInstallHost::kScriptVersionPath), FakeReply::json(scripts));
    host.serveBuiltPackage(package, QStringLiteral("epub"));
    host.serveScript(QStringLiteral("ePub.js"), FakeInstallHost::script(epubScript));
    host.serveScript(QStringLiteral("comic.js"), FakeInstallHost::script(comicScript));
}

} // namespace tindral::test
