// The piece-by-piece report reader the program runs, against the whole-text scanner as the
// oracle: whatever the bytes and wherever the pieces end, the reader gives exactly the scanner's
// rows over the whole decoded text, with the same cursors, and never fails on a file that stays
// as it is. The first input byte chooses the piece size (1 to 64 bytes); the rest is the file.
#include "platform/Cp1251.h"
#include "report/ReportReader.h"
#include "tests/support/ReportScanner.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One file per fuzzing process, rewritten for every input and removed at exit.
const QString& InputPath()
{
    static const QString path = [] {
        QString name =
            QDir::temp().filePath(QStringLiteral("vantrel-fuzz-reader-%1.htm").arg(::getpid()));
        std::atexit([] { QFile::remove(InputPath()); });
        return name;
    }();
    return path;
}

bool WriteInput(const char* data, size_t size)
{
    const int fd = ::open(QFile::encodeName(InputPath()).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written <= 0)
            break;
        done += size_t(written);
    }
    return ::close(fd) == 0 && done == size;
}

bool SameRow(const vantrel::ReportRow& a, const vantrel::ReportRow& b)
{
    return a.passText == b.passText && a.figures == b.figures && a.parameterText == b.parameterText;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceBytes = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const size_t length = size - 1;
    if (!WriteInput(bytes, length))
        std::abort();
    const QString text = vantrel::DecodeCp1251(QByteArrayView(bytes, qsizetype(length)));

    for (const QString& separator : {QStringLiteral(","), QStringLiteral(".")}) {
        vantrel::ReportScanner scanner(text, separator);
        vantrel::ReportReader reader(InputPath(), separator, pieceBytes);
        if (reader.Failed() || reader.Length() != qsizetype(length))
            std::abort();
        for (;;) {
            const std::optional<vantrel::ReportRow> expected = scanner.Next();
            const std::optional<vantrel::ReportRow> row = reader.Next();
            if (expected.has_value() != row.has_value())
                std::abort();
            if (!expected)
                break;
            if (!SameRow(*expected, *row) || reader.Cursor() != scanner.Cursor())
                std::abort();
        }
        // The end is final, and reading a file that did not change never fails.
        if (reader.Next() || reader.Failed())
            std::abort();
    }
    return 0;
}
