#pragma once

#include <QDateTime>

#include <functional>

namespace vantrel {

// The current local date and time; tests give a fixed one.
using Clock = std::function<QDateTime()>;
Clock SystemClock();

} // namespace vantrel
