/*
 * Keeps the preferences as one JSON object in row 1 of preferences_drift, mirrored in m_lastMap,
 * while the uuid lives mainly in a separate key-value store. init() has to come first: it opens
 * the database and loads the map, and getString() then answers from memory. A change goes into the
 * map and the whole document is written again. saveData() and remove() log a failed write and
 * carry on, whereas setLoginData() undoes its changes and throws.
 */
#include "storage/pref_helper.h"

#include "platform/app_paths.h"
#include "service/json/json_fields.h"
#include "service/log/pagora_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <unistd.h>

namespace tindral::storage {
namespace {

constexpr auto kProduction = "production";
constexpr auto kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";
// An unreadable document is kept beside the database under this name and the epoch-ms of the start.
constexpr auto kSetAsidePrefix = "preferences-unreadable-";
constexpr auto kSetAsideSuffix = ".txt";
// The names tried are the plain one and then those numbered -1 to -99.
constexpr int kMaxSetAsideTries = 100;

QString numberText(double value) { return json::formatDecimal(value); }

} // namespace

PrefHelper::PrefHelper() = default;
PrefHelper::~PrefHelper() = default;

// Null arguments select the default database and a settings file in the application-support
// folder. If a later step throws, m_database is already set, so init() cannot be repeated on this
// object.
void PrefHelper::init(std::unique_ptr<AppDatabase> database, std::unique_ptr<platform::KeyValueStore> keyValueStore)
{
    if (m_database)
        throw std::logic_error("PrefHelper is initialised once per process");
    m_database = database ? std::move(database) : std::make_unique<AppDatabase>();
    if (!keyValueStore) {
        const QString support = platform::appSupportDir();
        if (support.isEmpty())
            throw std::runtime_error("Unable to get application support directory");
        keyValueStore = std::make_unique<platform::SettingsKeyValueStore>(
            QDir(support).filePath(QLatin1String(kKeyValueFileName)));
    }
    m_keyValueStore = std::move(keyValueStore);
    loadData();
    // Set last, so that a failed load leaves getString() throwing and does not pass off an empty
    // map as the stored preferences.
    m_initialised = true;
}

AppDatabase &PrefHelper::database()
{
    // Tests the pointer and not m_initialised, so the database can be reached even when loading
    // the preferences failed.
    if (!m_database)
        throw std::logic_error("PrefHelper is not initialised");
    return *m_database;
}

void PrefHelper::requireInitialised() const
{
    if (!m_initialised)
        throw std::logic_error("PrefHelper is not initialised");
}

void PrefHelper::loadData()
{
    // The first statement: opens, creates or upgrades the database.
    sqlite::Connection &connection = m_database->connection();
    auto select = connection.prepare(QStringLiteral("SELECT id, preference_json FROM preferences_drift;"));
    QList<std::optional<QString>> rows;
    while (select->step())
        rows.append(select->optText(1));
    // Writes go to row 1 alone, so with a second row it would be unclear which document counts.
    if (rows.size() > 1)
        throw std::runtime_error("preferences_drift holds more than one row");
    if (rows.isEmpty()) {
        // Row 1 explicitly: after an outside delete the auto-increment would hand out id 2, and the
        // upserts to row 1 would then leave two rows behind.
        connection.exec(QStringLiteral("INSERT INTO preferences_drift (id, preference_json) VALUES (1, '{}');"));
        m_lastMap = QJsonObject();
        return;
    }
    // A NULL column counts as an empty document.
    const QByteArray text = rows.first().value_or(QStringLiteral("{}")).toUtf8();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_lastMap = document.object();
        return;
    }
    // Nothing of ours writes such a document; failing here would stop every start until db.sqlite
    // went, books and annotations with it. The member signs in again; the text stays on disk.
    const QString reason
        = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    // Throws when no copy could be made. That ends the load before the row is emptied, so the only
    // copy of the text is not lost.
    const QString keptAs = keepDocumentAside();
    PagoraLog::error(QStringLiteral("The preference document is unreadable (%1); kept aside as %2, starting with "
                                    "an empty one")
                         .arg(reason, QFileInfo(keptAs).fileName()));
    m_lastMap = QJsonObject();
    // A failure here does not stop the start: the map in memory is empty and usable. The row keeps
    // the unreadable text until a later write replaces it.
    try {
        writeDocument();
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Emptying the preference document failed, error: ")
                         + QString::fromUtf8(e.what()));
    }
}

QString PrefHelper::keepDocumentAside()
{
    sqlite::Connection &connection = m_database->connection();
    // The stored bytes as they are, also when they are not UTF-8 text.
    auto select = connection.prepare(QStringLiteral("SELECT hex(preference_json) FROM preferences_drift;"));
    if (!select->step())
        throw std::runtime_error("the preference row is gone");
    const QByteArray bytes = QByteArray::fromHex(select->text(0).toLatin1());

    const QString databasePath = connection.path();
    // An in-memory database has no folder of its own, so the copy goes to the application-support
    // folder.
    const QString folder = databasePath == QLatin1String(":memory:") ? platform::appSupportDir()
                                                                     : QFileInfo(databasePath).absolutePath();
    if (folder.isEmpty())
        throw std::runtime_error("no folder to keep the unreadable preference document in");
    const QString stem = QLatin1String(kSetAsidePrefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int attempt = 0; attempt < kMaxSetAsideTries; ++attempt) {
        const QString name
            = stem + (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) + QLatin1String(kSetAsideSuffix);
        QFile file(QDir(folder).filePath(name));
        // It holds the session: owner-only, as db.sqlite is.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // A taken name leads to the next number; for another cause, such as a folder that
            // cannot be written, a new name would not help.
            if (file.exists())
                continue;
            break;
        }
        // On the disk before the row is emptied.
        if (file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0) {
            file.close();
            return file.fileName();
        }
        // Read first, because close() and remove() can change the error text.
        const QString failure = file.errorString();
        file.close();
        file.remove(); // only our own incomplete copy: the row still holds the document
        throw std::runtime_error(QStringLiteral("the unreadable preference document could not be kept aside: %1")
                                     .arg(failure)
                                     .toStdString());
    }
    throw std::runtime_error("the unreadable preference document could not be kept aside");
}

// Only text counts as a value. A number under the key reads as absent but stays in the document
// until something overwrites it.
std::optional<QString> PrefHelper::getString(const QString &key) const
{
    requireInitialised();
    const QJsonValue value = m_lastMap.value(key);
    if (json::isNone(value))
        return std::nullopt;
    if (!value.isString()) {
        // Written by another program: the member stays in the document, and its reader gets the default.
        if (!m_reportedKeys.contains(key)) {
            m_reportedKeys.insert(key);
            PagoraLog::info(QStringLiteral("Stored preference %1 is not text; read as absent").arg(key));
        }
        return std::nullopt;
    }
    return value.toString();
}

// Writes the whole map, not just the changed key, and throws on failure; the callers decide
// whether to log, undo or pass it on.
void PrefHelper::writeDocument()
{
    const QString text = QString::fromUtf8(QJsonDocument(m_lastMap).toJson(QJsonDocument::Compact));
    // An upsert, so a row deleted from outside is written again rather than silently lost.
    sqlite::Statement &upsert = m_database->connection().cached(
        QStringLiteral("INSERT INTO preferences_drift (id, preference_json) VALUES (1, ?1) "
                       "ON CONFLICT(id) DO UPDATE SET preference_json = excluded.preference_json;"));
    upsert.bind(1, text);
    upsert.run();
    upsert.reset();
}

void PrefHelper::saveData(const QString &key, const QString &value)
{
    requireInitialised();
    // The map changes first and keeps the value even when the write fails. The value then holds
    // for this run, and the next successful write stores it too, as the document goes out whole.
    m_lastMap.insert(key, value);
    try {
        writeDocument();
    } catch (const std::exception &e) {
        PagoraLog::error(
            QStringLiteral("_saveData failed for key: %1, error: %2").arg(key, QString::fromUtf8(e.what())));
    }
}

void PrefHelper::remove(const QString &key)
{
    requireInitialised();
    // An absent key costs no write.
    if (!m_lastMap.contains(key))
        return;
    m_lastMap.remove(key);
    try {
        writeDocument();
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("_remove failed for key: %1, error: %2").arg(key, QString::fromUtf8(e.what())));
    }
}

// Only these exact spellings count: "TRUE" or "Yes" gives the default, as does absent text.
bool PrefHelper::readFlag(const std::optional<QString> &text, bool defaultValue)
{
    if (!text)
        return defaultValue;
    if (*text == QLatin1String("Y") || *text == QLatin1String("y") || *text == QLatin1String("true"))
        return true;
    if (*text == QLatin1String("N") || *text == QLatin1String("n") || *text == QLatin1String("false"))
        return false;
    return defaultValue;
}

void PrefHelper::setDevNetwork()
{
    PagoraLog::debug(QStringLiteral("setDevNetwork isDev true"));
    // Stored as text, not as a JSON boolean, which getString() would read as absent.
    saveData(prefkeys::isDevNetwork, QStringLiteral("true"));
}

QString PrefHelper::getEnv() const
{
    // Answers before init() as well, where getString() would throw.
    if (!m_initialised)
        return QLatin1String(kProduction);
    return getString(prefkeys::env).value_or(QLatin1String(kProduction));
}

void PrefHelper::removeViewerSettings()
{
    remove(prefkeys::pdfViewerSetting);
    remove(prefkeys::epubViewerSetting);
}

std::optional<double> PrefHelper::getViewerOpacity() const
{
    const std::optional<QString> text = getString(prefkeys::viewerOpacity);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Reads a decimal point whatever the system's language: " 0.5 " gives 0.5 and "abc" gives
    // none. The range is not checked, so 1.7 comes back as 1.7.
    const double value = text->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void PrefHelper::setViewerOpacity(double v) { saveData(prefkeys::viewerOpacity, numberText(v)); }

// The default covers only an absent or non-text value; malformed text is returned as it stands.
QString PrefHelper::getMainWindowSize() const
{
    return getString(prefkeys::mainWindowSize).value_or(QLatin1String(kDefaultMainWindowSize));
}

// The value is itself JSON, kept as a string inside the document. Its member names must match
// those parseWindowSize() looks for, or the next start falls back to the default size.
void PrefHelper::setMainWindowSize(double width, double height)
{
    saveData(prefkeys::mainWindowSize,
             QStringLiteral("{\"width\": %1, \"height\": %2}").arg(numberText(width), numberText(height)));
}

void PrefHelper::setMainWindowPosition(double x, double y)
{
    saveData(prefkeys::mainWindowPosition, QStringLiteral("{\"x\": %1, \"y\": %2}").arg(numberText(x), numberText(y)));
}

// Tries the format setShowReviewPopupDate() writes, then ISO 8601. Absent text gives none, but
// text that fits neither throws, so callers must be ready for that.
std::optional<QDateTime> PrefHelper::getShowReviewPopupDate() const
{
    const std::optional<QString> text = getString(prefkeys::showReviewPopupDate);
    if (!text)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, QLatin1String(kDateTimeFormat));
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw std::runtime_error(
            QStringLiteral("show_review_popup_date is not a date-time: %1").arg(*text).toStdString());
    return parsed;
}

void PrefHelper::setShowReviewPopupDate(const QDateTime &moment)
{
    // Only the local day is kept: 15:42 is stored as 00:00:00.000. The text names no time zone and
    // is read back as local time.
    const QDateTime midnight(moment.toLocalTime().date(), QTime(0, 0));
    saveData(prefkeys::showReviewPopupDate, midnight.toString(QLatin1String(kDateTimeFormat)));
}

// The key-value store is asked first and the document second. A uuid found only in the document is
// copied to the store, so the next call finds it there.
std::optional<QString> PrefHelper::getUUID()
{
    requireInitialised();
    std::optional<QString> documentCopy;
    try {
        if (std::optional<QString> stored = m_keyValueStore->getString(prefkeys::uuid))
            return stored;
        documentCopy = getString(prefkeys::uuid);
        if (!documentCopy)
            return std::nullopt;
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("getUUID failed, error: ") + QString::fromUtf8(e.what()));
        // The store could not be read, so the document's copy serves as the answer and nothing is
        // written.
        return m_lastMap.value(prefkeys::uuid).isString()
            ? std::optional<QString>(m_lastMap.value(prefkeys::uuid).toString())
            : std::nullopt;
    }
    try {
        m_keyValueStore->setString(prefkeys::uuid, *documentCopy);
    } catch (const std::exception &e) {
        // The uuid is known at this point, so a failed copy is only logged; the next call tries
        // again.
        PagoraLog::error(QStringLiteral("getUUID: saving the uuid into the key-value store failed, error: ")
                         + QString::fromUtf8(e.what()));
    }
    return documentCopy;
}

void PrefHelper::setUUID(const QString &uuid)
{
    requireInitialised();
    try {
        // Lower case, as in setLoginData(), so both leave the same form. The document's copy is
        // not touched, and getUUID() prefers this one.
        m_keyValueStore->setString(prefkeys::uuid, uuid.toLower());
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("setUUID: writing the key-value store failed, error: ")
                         + QString::fromUtf8(e.what()));
    }
}

// Stores the session in the document and the uuid in the key-value store as one step: on an error
// from either, the former map comes back and the caller gets the exception.
void PrefHelper::setLoginData(const QString &sessionId, const QString &memberSeq, const QString &librarySeq,
                              const QString &uuid)
{
    requireInitialised();
    const QJsonObject before = m_lastMap;
    m_lastMap.insert(prefkeys::sessionId, sessionId);
    m_lastMap.insert(prefkeys::memberSeq, memberSeq);
    m_lastMap.insert(prefkeys::librarySeq, librarySeq);
    try {
        writeDocument();
    } catch (...) {
        // The document was not written, so only the map needs restoring.
        m_lastMap = before;
        throw;
    }
    try {
        m_keyValueStore->setString(prefkeys::uuid, uuid.toLower());
    } catch (...) {
        // Here the document already holds the new login, so the former one has to be written over
        // it as well.
        m_lastMap = before;
        try {
            writeDocument();
        } catch (const std::exception &e) {
            // Caught and logged here so that the throw below still passes on the key-value store's
            // error.
            PagoraLog::error(QStringLiteral("setLoginData: restoring the document failed, error: ")
                             + QString::fromUtf8(e.what()));
        }
        throw;
    }
}

// Each removal stands alone: a failed one is logged and the rest still run.
void PrefHelper::removeLoginData()
{
    remove(prefkeys::sessionId);
    remove(prefkeys::memberSeq);
    remove(prefkeys::librarySeq);
    try {
        m_keyValueStore->remove(prefkeys::uuid);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("removeLoginData: removing uuid from the key-value store failed, error: ")
                         + QString::fromUtf8(e.what()));
    }
    // The document's copy has to go too, or the next getUUID() would find it and put it back into
    // the key-value store.
    remove(prefkeys::uuid);
    remove(prefkeys::adultValid);
}

} // namespace tindral::storage
