/*
 * Reads NAME=value text into a hash and answers lookups from it, treating an empty value like a
 * missing one.
 */
#include "shell/startup/env_file.h"

#include <QFile>

#include <stdexcept>

namespace tindral::shell {

EnvFile EnvFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to load the environment file " + path.toStdString());
    return parse(file.readAll());
}

EnvFile EnvFile::parse(const QByteArray &text)
{
    QHash<QString, QString> entries;
    for (const QString &rawLine : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of Windows line ends.
        QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one without a name (0).
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // The size check keeps a lone quote, which would otherwise match itself. "a b" in double
        // quotes loses them; a value with two different quotes stays as it is.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A name given twice keeps its last value.
        entries.insert(name, value);
    }
    return EnvFile(std::move(entries));
}

std::optional<QString> EnvFile::value(const QString &name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd() || it->isEmpty())
        return std::nullopt;
    return *it;
}

} // namespace tindral::shell
