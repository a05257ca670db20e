#pragma once

// What the prompt dialogs do when the member picks something: the device page in the main web
// view, the product page and the inquiry page in the browser, the review postponement, and the
// licence list with its links. The dialogs are passive views; they call these.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tindral::ui {

class PromptDialogActions final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Now = std::function<QDateTime()>;

    explicit PromptDialogActions(Container &container, QObject *parent = nullptr);

    static PromptDialogActions *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The local time the review postponement stores; tests set their own.
    void setNow(Now now) { m_now = std::move(now); }

    // Removes the spinner (or whatever overlay) of the flow that opened the dialog.
    Q_INVOKABLE void hideLoadingOverlay();
    // Loads the web host's device page in the main web view; the dialog has closed already.
    Q_INVOKABLE void openDevicePage();
    // Asks for a signed-in address of the product page and opens it in the browser; on any
    // failure nothing opens and nothing shows. Ends with subscribeFinished.
    Q_INVOKABLE void subscribe();
    Q_INVOKABLE void openInquiryPage();
    // Stores today (the store keeps the date only) as the day the review prompt was put off.
    Q_INVOKABLE void postponeReview();

    // Whether the address may leave the client for the browser (http and https only).
    Q_INVOKABLE [[nodiscard]] bool isLink(const QString &address) const;
    // Opens the address in the browser when it is a link; anything else is ignored.
    Q_INVOKABLE void openAddress(const QString &address);
    // The packages of the build in character-code order of their names: {name, link}, where
    // link is the repository address, else the homepage, else "".
    Q_INVOKABLE [[nodiscard]] QVariantList licenseRows() const;

    QCoro::Task<bool> subscribeNow();

Q_SIGNALS:
    void subscribeFinished(bool opened);

private:
    [[nodiscard]] QString webAddress(const char *path);
    bool launch(const QString &address);

    Container &m_container;
    Now m_now;
};

} // namespace tindral::ui

template<>
struct tindral::Provider<tindral::ui::PromptDialogActions>
{
    static std::unique_ptr<ui::PromptDialogActions> create(Container &container)
    {
        return std::make_unique<ui::PromptDialogActions>(container);
    }
};
