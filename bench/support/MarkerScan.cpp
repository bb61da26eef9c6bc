/*
 * Reads a whole file in 1 MiB pieces and counts the marker's matches with memmem; ScanMs times
 * repeated calls of that count, so opening the file and allocating the buffer belong to every
 * timed run.
 */
#include "bench/support/MarkerScan.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace vantrel::bench {

qint64 CountMarkers(const QString& path, QByteArrayView marker)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    qint64 count = 0;
    for (qint64 read; (read = file.read(piece.data(), piece.size())) > 0;) {
        const char* at = piece.constData();
        const char* end = at + read;
        while ((at = static_cast<const char*>(memmem(at, std::size_t(end - at), marker.data(),
                                                     std::size_t(marker.size())))) != nullptr)
            ++count, ++at;
    }
    return count;
}

double ScanMs(const QString& path, QByteArrayView marker, int tries)
{
    double best = 1e300;
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The volatile store obliges the compiler to produce the count, so the scan cannot be
        // dropped as unused work.
        volatile qint64 count = CountMarkers(path, marker);
        (void)count;
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace vantrel::bench
