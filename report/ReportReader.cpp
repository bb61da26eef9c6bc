#include "report/ReportReader.h"

#include "platform/Cp1251.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

constexpr char Marker[] = "td title=";
constexpr qsizetype MarkerLength = sizeof(Marker) - 1;

QString ShownFigure(QByteArrayView cell, int k, FigureMark mark)
{
    QString text(ShownFigureLength(cell, k, mark), Qt::Uninitialized);
    DecodeShownFigure(cell, k, mark, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

} // namespace

ReportReader::ReportReader(const QString& path, QString decimalSeparator, qsizetype pieceBytes,
                           qint64 sizeLimit)
    : file_(path), mark_(FigureMarkFor(decimalSeparator)),
      pieceBytes_(std::max<qsizetype>(pieceBytes, 1)), sizeLimit_(sizeLimit), scanner_(window_)
{
    if (!OpenRegularFile(file_, path) || file_.size() > sizeLimit_) {
        failed_ = true;
        tooLarge_ = file_.isOpen();
        file_.close();
        return;
    }
    length_ = file_.size();
}

std::optional<ReportRowBytes> ReportReader::NextBytes(const std::function<bool()>& between)
{
    bool first = true;
    while (!failed_) {
        if (std::optional<ReportRowBytes> row = scanner_.Next())
            return row;
        if (!first && between && !between())
            break;
        first = false;
        // Either the bytes end here, or the row (or the next marker) lies beyond what was read.
        if (!readMore())
            break;
    }
    return std::nullopt;
}

std::optional<ReportRow> ReportReader::Next()
{
    const std::optional<ReportRowBytes> bytes = NextBytes();
    if (!bytes)
        return std::nullopt;
    ReportRow row;
    row.passText = DecodeCp1251(bytes->passText);
    for (int k = 0; k < static_cast<int>(row.figures.size()); ++k)
        row.figures[std::size_t(k)] = ShownFigure(bytes->figures[std::size_t(k)], k, mark_);
    row.parameterText = DecodeCp1251(bytes->parameterText);
    return row;
}

bool ReportReader::readMore()
{
    if (!file_.isOpen())
        return false;
    // The scanner looks at nothing before its cursor, and a marker can only begin in the last
    // few bytes when none begins earlier.
    qsizetype keep = scanner_.Cursor() - 1;
    const bool markerAhead =
        keep < window_.size() && memmem(window_.constData() + keep, std::size_t(window_.size() - keep),
                                        Marker, std::size_t(MarkerLength)) != nullptr;
    if (!markerAhead)
        keep = std::max(keep, window_.size() - (MarkerLength - 1));
    keep = std::clamp<qsizetype>(keep, 0, window_.size());
    window_.remove(0, keep);
    base_ += keep;

    const qsizetype held = window_.size();
    const qsizetype wanted = std::max(pieceBytes_, held);
    window_.resize(held + wanted);
    const qint64 read = file_.read(window_.data() + held, wanted);
    window_.resize(held + std::max<qint64>(read, 0));
    const qint64 total = base_ + window_.size();
    if (read <= 0 || total > sizeLimit_) {
        // A file that ends before the size it had at the start was cut while it was read: its
        // rows would be a part posing as the whole.
        failed_ = read != 0 || total > sizeLimit_ || total < length_;
        tooLarge_ = total > sizeLimit_;
        file_.close();
        // The scanner's next search sees the same bytes and finds their end for good.
        scanner_ = ReportByteScanner(window_);
        return !failed_;
    }
    scanner_ = ReportByteScanner(window_);
    return true;
}

} // namespace vantrel
