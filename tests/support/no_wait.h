#pragma once

// A wait that ends at once: retries and delays under test run back to back.

#include <QCoro/QCoroTask>

#include <chrono>

namespace tindral::test {

inline QCoro::Task<void> noWait(std::chrono::milliseconds) { co_return; }

} // namespace tindral::test
