#pragma once

// The answer to a dialog a test holds open: the caller awaits `given`, a signal of its own
// without Qt's private-signal argument, so that awaiting it is well-defined.

#include <QObject>

namespace tindral::test {

class HeldAnswer final : public QObject
{
    Q_OBJECT

public:
    void give() { Q_EMIT given(); }

Q_SIGNALS:
    void given();
};

} // namespace tindral::test
