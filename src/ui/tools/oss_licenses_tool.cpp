// Writes the licence list of the build: the Debian packages that own the libraries the client
// loads (the given files and their ldd closure, mapped by dpkg -S), the packages of the given
// headers the build compiles in, and the npm packages of the asset cache. Nothing is fetched.
//
// oss_licenses_tool <output.json> <libraries.txt> <headers.txt> <node_modules folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

// Qt's own packages are the SDK of the UI toolkit.
const QRegularExpression kSdkPackage(QStringLiteral("^(libqt6|qt6-|qml6-module-)"));
// Takes the path from "libz.so.1 => /lib/libz.so.1 (0x7f…)" and also from the loader's line, which
// has no arrow. The vdso line and "=> not found" have no absolute path before the address, so they
// do not match.
const QRegularExpression kLddPath(QStringLiteral("(?:=>\\s*)?(/\\S+)\\s+\\(0x"));

// Returns what the program wrote to its standard output, waiting up to two minutes. The exit code
// is not consulted: dpkg -S reports failure as soon as one path has no owner, yet still prints the
// owners of the others.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120'000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList readList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList list;
    // Entries may be parted by line ends or semicolons, and only absolute paths are kept:
    // "/usr/lib/liba.so;-lm;z" gives just the first, as linker flags and bare library names cannot
    // be looked up by path.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        for (const QString &item : line.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (QFileInfo(item.trimmed()).isAbsolute())
                list.append(item.trimmed());
        }
    }
    return list;
}

// The same file under the names dpkg may know it by (merged /usr, symlinks to versioned names).
QStringList spellings(const QString &path)
{
    // For /lib/libz.so.1, a link to /usr/lib/libz.so.1.3, the result is both of these plus
    // /usr/lib/libz.so.1 and /lib/libz.so.1.3. A path that does not exist has no canonical form
    // and gets only its prefix variant.
    QStringList names{path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        names.append(canonical);
    // Walks a copy, because the loop appends to names.
    for (const QString &name : QStringList(names)) {
        if (name.startsWith(QLatin1String("/usr/lib/")))
            names.append(name.mid(4));
        else if (name.startsWith(QLatin1String("/lib/")) || name.startsWith(QLatin1String("/lib64/")))
            names.append(QStringLiteral("/usr") + name);
    }
    names.removeDuplicates();
    return names;
}

QSet<QString> owningPackages(const QStringList &files)
{
    // All spellings go into one dpkg call. Those it does not know are reported on standard error,
    // which run does not return, so guessing too many does no harm.
    QStringList queries;
    for (const QString &file : files)
        queries << spellings(file);
    queries.removeDuplicates();
    QSet<QString> packages;
    // "pkg:arch, other:arch: /path"
    for (const QString &line : run(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + queries)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Cut at ": /" and not at the first colon, since a name may carry its architecture:
        // "libc6:amd64, libc6:i386: /usr/…" gives "libc6:amd64" and "libc6:i386".
        const qsizetype colon = line.indexOf(QLatin1String(": /"));
        if (colon < 0)
            continue;
        for (const QString &name : line.left(colon).split(QLatin1Char(','), Qt::SkipEmptyParts))
            packages.insert(name.trimmed());
    }
    return packages;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList dependencyNames(const QString &field)
{
    QStringList names;
    for (const QString &clause : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "a (>= 1) | b": the first alternative names it.
        QString name = clause.split(QLatin1Char('|')).first().trimmed();
        // The space cuts off the version and the colon the architecture qualifier: "libc6 (>=
        // 2.34), python3:any" gives "libc6" and "python3". The clause must be trimmed first, as
        // the blank after a comma would otherwise make the first section empty.
        name = name.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
        if (!name.isEmpty())
            names.append(name);
    }
    names.removeDuplicates();
    return names;
}

QStringList upstreamContacts(const QString &copyright)
{
    QStringList authors;
    static const QRegularExpression contact(QStringLiteral("^Upstream-Contact:\\s*(.+)$"),
                                            QRegularExpression::MultilineOption);
    auto it = contact.globalMatch(copyright);
    while (it.hasNext())
        authors.append(it.next().captured(1).trimmed());
    return authors;
}

QJsonArray debianPackages(const QStringList &libraries, const QStringList &headers)
{
    // Headers are only looked up by owner; ldd runs on the libraries alone. It prints indirect
    // dependencies too, so one pass without recursion covers the closure.
    QStringList files = libraries + headers;
    for (const QString &library : libraries) {
        for (const QString &line : run(QStringLiteral("ldd"), {library}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = kLddPath.match(line);
            if (match.hasMatch())
                files.append(match.captured(1));
        }
    }
    files.removeDuplicates();
    // A QSet has no dependable order; sorting hands the packages to dpkg-query in the same order
    // on each run.
    QStringList packages = owningPackages(files).values();
    packages.sort();

    QJsonArray entries;
    // Fields are parted by 0x1f and records by 0x1e because summaries and dependency lists contain
    // blanks, commas and other ordinary punctuation.
    const QString unit(QChar(0x1f));
    // The indexes used below follow this order: 1 name, 2 version, 3 homepage, 4 summary, 5
    // dependencies, 6 source. A new field belongs at the end, with the size check raised to match.
    const QString format = QStringList{QStringLiteral("${binary:Package}"), QStringLiteral("${Package}"),
                                       QStringLiteral("${Version}"),        QStringLiteral("${Homepage}"),
                                       QStringLiteral("${binary:Summary}"), QStringLiteral("${Depends}"),
                                       QStringLiteral("${Source}")}
                               .join(unit)
        + QChar(0x1e);
    const QString answer
        = run(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-W"), QStringLiteral("-f"), format} + packages);
    for (const QString &record : answer.split(QChar(0x1e), Qt::SkipEmptyParts)) {
        const QStringList fields = record.split(QChar(0x1f));
        if (fields.size() < 7)
            continue;
        // The name without architecture is needed here, since folders under /usr/share/doc do not
        // carry one.
        const QString name = fields.at(1).trimmed();
        QString copyright = readText(QStringLiteral("/usr/share/doc/%1/copyright").arg(name));
        if (copyright.isEmpty()) {
            const QString source = fields.at(6).section(QLatin1Char(' '), 0, 0).trimmed();
            if (!source.isEmpty())
                copyright = readText(QStringLiteral("/usr/share/doc/%1/copyright").arg(source));
        }
        QJsonObject entry{
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), fields.at(4).trimmed()},
            {QStringLiteral("authors"), QJsonArray::fromStringList(upstreamContacts(copyright))},
            {QStringLiteral("version"), fields.at(2).trimmed()},
            {QStringLiteral("license"), copyright},
            {QStringLiteral("isMarkdown"), false},
            {QStringLiteral("isSdk"), kSdkPackage.match(name).hasMatch()},
            {QStringLiteral("dependencies"), QJsonArray::fromStringList(dependencyNames(fields.at(5)))},
        };
        // An unknown homepage is left out of the entry instead of being written as an empty text.
        if (!fields.at(3).trimmed().isEmpty())
            entry.insert(QStringLiteral("homepage"), fields.at(3).trimmed());
        entries.append(entry);
    }
    return entries;
}

QString repositoryAddress(const QJsonValue &value)
{
    QString url = value.isObject() ? value.toObject().value(QStringLiteral("url")).toString() : value.toString();
    // "git+https://…/x.git" and "github:owner/name" as a browser reads them.
    if (url.startsWith(QLatin1String("git+")))
        url = url.mid(4);
    if (url.startsWith(QLatin1String("git://")))
        url = QStringLiteral("https://") + url.mid(6);
    if (url.startsWith(QLatin1String("github:")))
        url = QStringLiteral("https://github.com/") + url.mid(7);
    if (url.endsWith(QLatin1String(".git")))
        url.chop(4);
    return url;
}

QStringList personNames(const QJsonObject &package)
{
    QStringList names;
    QJsonArray people = package.value(QStringLiteral("contributors")).toArray();
    // The author goes ahead of the contributors. A package without one puts a null value here,
    // which reads as an empty name and is dropped in the loop. Each person may be a string or an
    // object with a "name".
    people.prepend(package.value(QStringLiteral("author")));
    for (const QJsonValue &person : people) {
        const QString name
            = person.isObject() ? person.toObject().value(QStringLiteral("name")).toString() : person.toString();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void addNpmPackage(const QDir &folder, QJsonArray &entries)
{
    const QJsonObject package
        = QJsonDocument::fromJson(readText(folder.filePath(QStringLiteral("package.json"))).toUtf8()).object();
    // A folder whose package.json is missing, unreadable or nameless is not treated as a package
    // and adds no entry.
    if (package.value(QStringLiteral("name")).toString().isEmpty())
        return;
    // The licence file at the top, else the nearest one below (fonts keep theirs in dist/).
    const QStringList patterns{QStringLiteral("LICENSE*"), QStringLiteral("LICENCE*"), QStringLiteral("License*"),
                               QStringLiteral("license*"), QStringLiteral("COPYING*"), QStringLiteral("OFL*")};
    QString licenseFile;
    QDirIterator found(folder.path(), patterns, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        const QString relative = folder.relativeFilePath(path);
        // Depth is the number of slashes: "LICENSE" is 0, "dist/LICENSE" 1, "a/b/OFL.txt" 2, and
        // anything deeper is passed over. Files in a nested node_modules belong to other packages
        // and must not stand in for this one's licence.
        const qsizetype depth = relative.count(QLatin1Char('/'));
        if (depth > 2 || relative.startsWith(QLatin1String("node_modules/")))
            continue;
        // Strictly less, so among files at the same depth the first one found stays.
        if (licenseFile.isEmpty() || depth < folder.relativeFilePath(licenseFile).count(QLatin1Char('/')))
            licenseFile = path;
    }
    // With no file found the path is empty and so is the text; the entry then falls back to the
    // short "license" value of package.json, such as "MIT".
    QString license = readText(licenseFile);
    if (license.isEmpty())
        license = package.value(QStringLiteral("license")).toString();
    // The keys match those of the Debian entries, so both kinds can share one array. Dependencies
    // are the names alone, without their version ranges.
    QJsonObject entry{
        {QStringLiteral("name"), package.value(QStringLiteral("name")).toString()},
        {QStringLiteral("description"), package.value(QStringLiteral("description")).toString()},
        {QStringLiteral("authors"), QJsonArray::fromStringList(personNames(package))},
        {QStringLiteral("version"), package.value(QStringLiteral("version")).toString()},
        {QStringLiteral("license"), license},
        {QStringLiteral("isMarkdown"), licenseFile.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)},
        {QStringLiteral("isSdk"), false},
        {QStringLiteral("dependencies"),
         QJsonArray::fromStringList(package.value(QStringLiteral("dependencies")).toObject().keys())},
    };
    const QString homepage = package.value(QStringLiteral("homepage")).toString();
    if (!homepage.isEmpty())
        entry.insert(QStringLiteral("homepage"), homepage);
    const QString repository = repositoryAddress(package.value(QStringLiteral("repository")));
    if (!repository.isEmpty())
        entry.insert(QStringLiteral("repository"), repository);
    entries.append(entry);
}

QJsonArray npmPackages(const QString &nodeModules)
{
    QJsonArray entries;
    const QDir root(nodeModules);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QDir folder(root.filePath(name));
        // A folder starting with "@" is a scope and not a package: "@scope/name" lies one level
        // further down.
        if (name.startsWith(QLatin1Char('@'))) {
            for (const QString &scoped : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                addNpmPackage(QDir(folder.filePath(scoped)), entries);
        } else {
            addNpmPackage(folder, entries);
        }
    }
    return entries;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The count includes the program's own name. Wrong usage returns 2, a failed run 1.
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: oss_licenses_tool <output.json> <libraries.txt> <headers.txt> <node_modules>\n");
        return 2;
    }
    QJsonArray entries = debianPackages(readList(arguments.at(2)), readList(arguments.at(3)));
    for (const QJsonValue &entry : npmPackages(arguments.at(4)))
        entries.append(entry);
    // Checked before the output is opened, because opening truncates: a run that finds nothing
    // leaves an earlier list as it was.
    if (entries.isEmpty()) {
        std::fprintf(stderr, "oss_licenses_tool: no package found\n");
        return 1;
    }
    QFile output(arguments.at(1));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "oss_licenses_tool: cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    output.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    return 0;
}
