/*
 * Converts between member numbers and crash-report identifiers for a QML form. The text typed into
 * the form is trimmed and checked, then encoded or decoded with the key text, and the outcome goes
 * through show, which sets result and error together and signals once. An object made by QML gets
 * its key when the component is complete, while the other constructor is given it. Exceptions from
 * the conversion end up as error text.
 */
#include "devtools/sentry/sentry_id_tool.h"

#include "design/design_system.h"
#include "devtools/dev_test_data.h"
#include "service/log/pagora_log.h"
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::devtools {

QString SentryIdTool::keyTextOf(Container &container) { return shell::crashIdKey(container.read<shell::EnvFile>()); }

SentryIdTool::SentryIdTool(QObject *parent)
    : QObject(parent)
{
}

SentryIdTool::SentryIdTool(QString keyText, QObject *parent)
    : QObject(parent)
    , m_keyText(std::move(keyText))
{
}

// The key is looked up here and not in the constructor, because QML ties an object to its engine
// only after constructing it. A key given to the constructor is kept.
void SentryIdTool::componentComplete()
{
    if (m_keyText)
        return;
    if (Container *container = design::containerForEngine(qmlEngine(this))) {
        m_keyText = keyTextOf(*container);
        return;
    }
    // Without a container there is no environment file: its key is the build's fallback.
    PagoraLog::error(u"SentryIdTool: the engine has no container; using the fallback key"_s);
    m_keyText = shell::crashIdKey(shell::EnvFile());
}

QString SentryIdTool::exampleMemberSeq() { return QString::fromLatin1(kExampleMemberSeq); }

void SentryIdTool::setText(const QString &text)
{
    // Setting the same text again emits nothing, which keeps a two-way binding with the input
    // field from looping.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

// Callers pass an empty string for the part that does not apply, so an old result never stays
// beside a new error.
void SentryIdTool::show(const QString &result, const QString &error)
{
    m_result = result;
    m_error = error;
    Q_EMIT changed();
}

void SentryIdTool::setEncryptMode(bool encrypt)
{
    m_encryptMode = encrypt;
    m_result.clear();
    m_error.clear();
    // Emits textChanged only if the field held something; the changed signal below is sent in
    // either case.
    setText(QString());
    Q_EMIT changed();
}

void SentryIdTool::encryptMemberSeq()
{
    // ASCII digits only: \d would also take the digits of other scripts.
    static const QRegularExpression digitsOnly(u"^[0-9]+$"_s);
    try {
        const QString memberSeq = m_text.trimmed();
        if (memberSeq.isEmpty())
            return show(QString(), QString::fromUtf8(kEmptyMemberSeq));
        if (!digitsOnly.match(memberSeq).hasMatch())
            return show(QString(), QString::fromUtf8(kNotDigits));
        // The fallback key serves an object whose key has not been set yet, such as one used
        // before componentComplete. The input " 1234567 " arrives here as "1234567", while "12a"
        // has already ended with the digits message.
        show(shell::encryptSentryId(memberSeq, m_keyText.value_or(shell::crashIdKey(shell::EnvFile()))), QString());
    } catch (const std::exception &failure) {
        show(QString(), QString::fromUtf8(kEncryptFailed) + QString::fromUtf8(failure.what()));
    }
}

void SentryIdTool::decryptSentryId()
{
    try {
        const QString identifier = m_text.trimmed();
        if (identifier.isEmpty())
            return show(QString(), QString::fromUtf8(kEmptySentryId));
        const shell::SentryIdDecoding decoded
            = shell::decodeSentryId(identifier, m_keyText.value_or(shell::crashIdKey(shell::EnvFile())));
        // Decoding reports a bad identifier by leaving memberSeq empty and filling error, so this
        // check must come before the dereference below.
        if (!decoded.memberSeq)
            return show(QString(), QString::fromUtf8(kDecryptFailed) + decoded.error);
        show(*decoded.memberSeq, QString());
    } catch (const std::exception &failure) {
        show(QString(), QString::fromUtf8(kDecryptFailed) + QString::fromUtf8(failure.what()));
    }
}

void SentryIdTool::run()
{
    if (m_encryptMode)
        encryptMemberSeq();
    else
        decryptSentryId();
}

} // namespace tindral::devtools
