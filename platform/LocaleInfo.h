#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// The first character of the decimal separator of the user's numeric locale, read anew at each
// call from LC_ALL, LC_NUMERIC or LANG (the first one set), "." for the C and POSIX locales and
// when none is set.
QString UserDecimalSeparator();

// Where the program asks for the decimal separator. Tests put a fixed separator in its place.
using DecimalSeparatorSource = std::function<QString()>;

} // namespace vantrel
