#pragma once

#include <QFont>

namespace vantrel {

// The sans-serif of the program's windows: one with Cyrillic letters, narrow enough for the
// captions to fit their controls as laid out (Liberation Sans, else DejaVu Sans).
QFont SansSerifFont(qreal pointSize);

} // namespace vantrel
