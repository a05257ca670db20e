#pragma once

// Qt's model tester on a model for as long as the model lives: every change the model signals is
// checked against what it answers then, and a fault fails the running case.

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>

namespace tindral::test {

inline void attachModelTester(QAbstractItemModel *model)
{
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

} // namespace tindral::test
