// The snapshot reader on arbitrary bytes: never more rows than lines, never more than seven
// fields kept.
#include "filter/Snapshots.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<QStringList> rows = vantrel::ParseSnapshot(bytes);
    if (static_cast<qsizetype>(rows.size()) > bytes.size() + 1)
        std::abort();
    for (const QStringList& row : rows) {
        if (row.size() > 7)
            std::abort();
    }
    return 0;
}
