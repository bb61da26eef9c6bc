#pragma once

#include <QByteArrayView>
#include <QString>

namespace vantrel::bench {

// The floor of reading a report: the file read in 1 MiB pieces and the row marker counted, as
// grep -c does. Gives the count.
qint64 CountMarkers(const QString& path, QByteArrayView marker = "td title=");

// The best of `tries` such scans, in ms.
double ScanMs(const QString& path, QByteArrayView marker = "td title=", int tries = 5);

} // namespace vantrel::bench
