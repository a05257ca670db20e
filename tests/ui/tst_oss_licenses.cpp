// The licence list against the build it ships with: every Debian package that owns a library
// the built client loads (its ldd closure, mapped by dpkg -S now) and every npm package of the
// asset cache is listed with its licence text. A hand-written list cannot keep up with this.

#include "ui/dialogs/oss_licenses.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tindral::ui;

namespace {

// Shorter than any real licence: an SPDX name or a stray line is not the text.
constexpr qsizetype kShortestLicenceText = 200;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60'000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The names dpkg may know a file by (merged /usr, symlinks to versioned names).
QStringList spellings(const QString &file)
{
    QStringList names{file, QFileInfo(file).canonicalFilePath()};
    for (const QString &name : QStringList(names)) {
        if (name.startsWith(QLatin1String("/usr/lib/")))
            names << name.mid(4);
        else if (name.startsWith(QLatin1String("/lib")))
            names << QStringLiteral("/usr") + name;
    }
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

// The owning package of each file, asked of dpkg at once.
QHash<QString, QString> owners(const QStringList &files)
{
    QStringList queries;
    for (const QString &file : files)
        queries << spellings(file);
    queries.removeDuplicates();
    QHash<QString, QString> byPath;
    for (const QString &line :
         run(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + queries).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1String(": /"));
        if (colon > 0)
            byPath.insert(line.mid(colon + 2).trimmed(),
                          line.left(colon).section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed());
    }
    QHash<QString, QString> byFile;
    for (const QString &file : files) {
        for (const QString &name : spellings(file)) {
            if (byPath.contains(name)) {
                byFile.insert(file, byPath.value(name));
                break;
            }
        }
    }
    return byFile;
}

QHash<QString, Package> byName()
{
    QHash<QString, Package> packages;
    for (const Package &package : ossLicenses())
        packages.insert(package.name, package);
    return packages;
}

} // namespace

class TestOssLicenses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyLoadedLibraryIsListed()
    {
        const QString client = QStringLiteral(TINDRAL_CLIENT_EXE);
        QVERIFY2(QFileInfo::exists(client), qPrintable(client));
        const QHash<QString, Package> listed = byName();
        static const QRegularExpression loaded(QStringLiteral("(?:=>\\s*)?(/\\S+)\\s+\\(0x"));
        QStringList libraries;
        for (const QString &line : run(QStringLiteral("ldd"), {client}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = loaded.match(line);
            if (match.hasMatch())
                libraries << match.captured(1);
        }
        const QHash<QString, QString> owning = owners(libraries);
        QSet<QString> packages;
        // A sanitizer build loads the checkers' runtimes, which no shipped client carries.
        static const QRegularExpression sanitizerRuntime(QStringLiteral("^lib(asan|ubsan|lsan|tsan)\\d*$"));
        for (const QString &library : libraries) {
            QVERIFY2(owning.contains(library), qPrintable(library + QStringLiteral(" has no package")));
            if (!sanitizerRuntime.match(owning.value(library)).hasMatch())
                packages.insert(owning.value(library));
        }
        QVERIFY(libraries.size() > 20);
        for (const QString &package : packages) {
            QVERIFY2(listed.contains(package), qPrintable(package + QStringLiteral(" is not listed")));
            QVERIFY2(listed.value(package).license.trimmed().size() > kShortestLicenceText, qPrintable(package));
        }
        // Qt's own packages are marked as the toolkit's SDK.
        QVERIFY(listed.value(QStringLiteral("libqt6core6")).isSdk);
        QVERIFY(!listed.value(QStringLiteral("libsqlite3-0")).isSdk);
    }

    void everyAssetPackageIsListed()
    {
        const QHash<QString, Package> listed = byName();
        QDir modules(QStringLiteral(TINDRAL_NPM_MODULES));
        QStringList folders;
        for (const QString &name : modules.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (name.startsWith(QLatin1Char('@'))) {
                for (const QString &scoped : QDir(modules.filePath(name)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    folders << name + QLatin1Char('/') + scoped;
            } else if (!name.startsWith(QLatin1Char('.'))) {
                folders << name;
            }
        }
        QVERIFY(!folders.isEmpty());
        for (const QString &folder : folders) {
            QFile manifest(modules.filePath(folder + QStringLiteral("/package.json")));
            QVERIFY(manifest.open(QIODevice::ReadOnly));
            const QJsonObject package = QJsonDocument::fromJson(manifest.readAll()).object();
            const QString name = package.value(QStringLiteral("name")).toString();
            QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" is not listed")));
            QCOMPARE(listed.value(name).version, package.value(QStringLiteral("version")).toString());
            QVERIFY2(listed.value(name).license.trimmed().size() > kShortestLicenceText, qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestOssLicenses)
#include "tst_oss_licenses.moc"
