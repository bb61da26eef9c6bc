#include "report/SpreadsheetExport.h"

#include "platform/LargeBuffer.h"
#include "platform/MappedFile.h"
#include "platform/RegularFile.h"
#include "report/XmlExportReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace vantrel {

SpreadsheetExport ReadSpreadsheetExport(QIODevice& device, qint64 sizeLimit,
                                        const ReadStopRequest& stop)
{
    // A file is read straight from the page cache, mapped: no fresh memory and no copy.
    if (auto* file = dynamic_cast<QFileDevice*>(&device);
        file && file->handle() >= 0 && file->pos() == 0) {
        const MappedFile mapped = MappedFile::OfHandle(file->handle(), sizeLimit);
        if (mapped.Ok()) {
            SpreadsheetExport read =
                ReadSpreadsheetText(mapped.Bytes(), SpreadsheetParsing::TableScanner, &stop);
            return mapped.StillWhole()
                       ? std::move(read)
                       : FailedSpreadsheetExport(QStringLiteral("файл изменился, пока читался"));
        }
    }
    // Else the whole file in memory, in one large buffer (huge pages: a file of a hundred megabytes
    // taken in small pages costs a fault for each): the table scanner reads it in one stretch.
    // Room for what the device says it holds, and at least one huge page, which is taken anyway.
    const qint64 known = device.isSequential() ? 0 : device.size();
    std::size_t capacity =
        std::max(std::size_t(std::clamp<qint64>(known, 0, sizeLimit)) + 1, std::size_t(2) << 20);
    LargeBufferBytes buffer = AllocateLargeBuffer(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            // Longer than it said, or a device of no known size.
            const std::size_t larger = 2 * capacity;
            LargeBufferBytes grown = AllocateLargeBuffer(larger);
            std::memcpy(grown.get(), buffer.get(), size);
            buffer = std::move(grown);
            capacity = larger;
        }
        const qint64 read = device.read(buffer.get() + size,
                                        qint64(std::min<std::size_t>(capacity - size, 1u << 24)));
        if (read < 0) {
            return FailedSpreadsheetExport(
                QStringLiteral("файл не читается: %1").arg(device.errorString()));
        }
        if (read == 0)
            break;
        if (stop && stop())
            return FailedSpreadsheetExport(QStringLiteral("чтение прервано"));
        size += std::size_t(read);
        if (qint64(size) > sizeLimit) {
            return FailedSpreadsheetExport(
                QStringLiteral("файл больше %1 МБ: такой таблицы программа не читает")
                    .arg(sizeLimit >> 20));
        }
    }
    return ReadSpreadsheetText(QByteArrayView(buffer.get(), qsizetype(size)),
                               SpreadsheetParsing::TableScanner, &stop);
}

SpreadsheetExport ReadSpreadsheetExport(QByteArrayView bytes, SpreadsheetParsing parsing)
{
    if (bytes.size() > MaxExportBytes) {
        return FailedSpreadsheetExport(
            QStringLiteral("файл больше %1 МБ: такой таблицы программа не читает")
                .arg(MaxExportBytes >> 20));
    }
    return ReadSpreadsheetText(bytes, parsing, nullptr);
}

SpreadsheetExport ReadSpreadsheetExportFile(const QString& path, qint64 sizeLimit,
                                            const ReadStopRequest& stop)
{
    // Checked on the opened file, never by its name beforehand: what the name stands for may
    // change in between, and a FIFO's open would block.
    QFile file;
    RegularFileFailure failure;
    if (!OpenRegularFile(file, path, &failure)) {
        return FailedSpreadsheetExport(
            failure.notRegular
                ? QStringLiteral("это не обычный файл, а папка, канал или устройство")
                : QStringLiteral("файл не открывается: %1").arg(failure.reason));
    }
    if (file.size() > sizeLimit) {
        return FailedSpreadsheetExport(
            QStringLiteral("файл больше %1 МБ: такой таблицы программа не читает")
                .arg(sizeLimit >> 20));
    }
    return ReadSpreadsheetExport(file, sizeLimit, stop);
}

} // namespace vantrel
