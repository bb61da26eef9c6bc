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
    // A cut file's pages past its new end are gone: looking at them would end the program.
    if (!file_.StillWhole()) {
        failed_ = true;
        return false;
    }
    if (viewed_ == bytes.size())
        return false;
    const qsizetype unfinished = viewed_ - (scanner_.Cursor() - 1);
    viewed_ += std::min(bytes.size() - viewed_, std::max(pieceBytes_, unfinished));
    scanner_.View(bytes.first(viewed_));
    return true;
}

} // namespace vantrel
