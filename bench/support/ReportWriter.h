#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel::bench {

// Writes an optimization report of the given number of passes, each with `inputs` input
// parameters, as the strategy tester writes one: pass numbers shuffled, figures with "." as the
// decimal mark, Windows-1251 text. The same seed gives the same file. Gives the file's size, or
// -1 when it could not be written. The rows go through the tests' one writer
// (tests/support/ReportWriter.h).
qint64 WriteReport(const QString& path, int passes, int inputs, unsigned seed = 1);

} // namespace vantrel::bench
