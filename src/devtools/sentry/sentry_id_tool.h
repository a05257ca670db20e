#pragma once

// The crash-report id tool: turns a member number into the identifier crash reports carry, and
// such an identifier back into the member number, with the crash reporter's own rule and key
// (the environment file's key text, else the build's fallback). Input errors never throw: each
// becomes one of five messages and clears the previous result.
//
// QML creates it as `SentryIdTool {}` and it takes the key of the engine's container; C++ gives
// the key text.

#include "service/container/container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class SentryIdTool
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool encryptMode READ encryptMode NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString result READ result NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString exampleMemberSeq READ exampleMemberSeq CONSTANT)

public:
    static constexpr auto kEmptyMemberSeq = "MemberSeq를 입력해주세요";
    static constexpr auto kNotDigits = "MemberSeq는 숫자만 입력해주세요";
    static constexpr auto kEncryptFailed = "암호화 오류: ";
    static constexpr auto kEmptySentryId = "암호화된 Sentry ID를 입력해주세요";
    static constexpr auto kDecryptFailed = "복호화 오류: ";

    // The key text of the crash reporter in that container.
    [[nodiscard]] static QString keyTextOf(Container &container);

    explicit SentryIdTool(QObject *parent = nullptr);
    explicit SentryIdTool(QString keyText, QObject *parent = nullptr);

    [[nodiscard]] bool encryptMode() const { return m_encryptMode; }
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QString result() const { return m_result; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] static QString exampleMemberSeq();

    // Switches the mode and clears the field, the result and the error.
    Q_INVOKABLE void setEncryptMode(bool encrypt);
    Q_INVOKABLE void encryptMemberSeq();
    Q_INVOKABLE void decryptSentryId();
    // The action button: the operation of the current mode.
    Q_INVOKABLE void run();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    // Mode, result and error change together: one signal, one redraw.
    void changed();
    void textChanged();

private:
    void show(const QString &result, const QString &error);

    std::optional<QString> m_keyText;
    bool m_encryptMode = true;
    QString m_text;
    QString m_result;
    QString m_error;
};

} // namespace tindral::devtools
