#pragma once

// `selectedBookProvider`: the books the member has selected on a shelf page; empty at start.
// Deleting downloaded files from a page empties it.

#include "service/container/container.h"
#include "service/models/book/book_model.h"

#include <QList>
#include <QObject>

#include <memory>

namespace tindral::ui::webview {

class SelectedBookState final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const QList<BookModel> &value() const { return m_value; }
    void setValue(QList<BookModel> value)
    {
        m_value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QList<BookModel> m_value;
};

} // namespace tindral::ui::webview

namespace tindral {
template<>
struct Provider<ui::webview::SelectedBookState> : DefaultProvider<ui::webview::SelectedBookState>
{
};
} // namespace tindral
