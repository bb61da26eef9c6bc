#include "report/ReportReader.h"

#include "platform/Cp1251.h"

#include <algorithm>

namespace vantrel {

namespace {

QString ShownFigure(QByteArrayView cell, int k, FigureMark mark)
{
    QString text(ShownFigureLength(cell, k, mark), Qt::Uninitialized);
    DecodeShownFigure(cell, k, mark, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

} // namespace

ReportReader::ReportReader(const QString& path, QString decimalSeparator, qsizetype pieceBytes,
                           qint64 sizeLimit)
    : file_(path, sizeLimit), mark_(FigureMarkFor(decimalSeparator)),
      pieceBytes_(std::max<qsizetype>(pieceBytes, 1)), sizeLimit_(sizeLimit), scanner_({})
{
    failed_ = !file_.Ok();
    tooLarge_ = file_.Why() == MappedFile::Failure::TooLarge;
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
        // Either the bytes end here, or the row (or the next marker) lies beyond the view.
        if (!viewMore())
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

bool ReportReader::viewMore()
{
    const QByteArrayView bytes = file_.Bytes();
    // A file cut meanwhile is refused before more of it is looked at.
    if (!file_.StillWhole()) {
        failed_ = true;
        return false;
    }
    if (viewed_ == bytes.size())
        return false;
    const qsizetype cursor = scanner_.Cursor() - 1;
    const qsizetype more = std::min(bytes.size() - viewed_, std::max(pieceBytes_, viewed_ - cursor));
    file_.Prefetch(viewed_, more);
    viewed_ += more;
    scanner_.View(bytes.first(viewed_));
    // The rows before the cursor were given: their pages go in large steps as the read goes on,
    // rather than all at its end. The last step's stay, as a caller may still be reading the
    // rows given last (on another thread, say), which would else fault their pages in again.
    constexpr qsizetype DropStep = qsizetype(4) << 20;
    if (cursor - dropped_ >= 2 * DropStep) {
        file_.Drop(dropped_, cursor - DropStep);
        dropped_ = cursor - DropStep;
    }
    return true;
}

} // namespace vantrel
