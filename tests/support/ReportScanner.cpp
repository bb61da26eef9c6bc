#include "tests/support/ReportScanner.h"

namespace vantrel {

namespace {

constexpr QStringView Marker = u"td title=";
// The parameter list starts after the marker and the attribute's opening quote.
constexpr qsizetype ListOffset = Marker.size() + 1;
// The list's last character and the closing quote stand before the ">" that ends the list.
constexpr qsizetype DroppedBeforeTag = 2;
// A closing cell tag, "</td>", is skipped before the next cell's ">" is looked for.
constexpr qsizetype ClosingTagLength = 5;
constexpr int TotalTradesFigure = 1;

} // namespace

ReportScanner::ReportScanner(QStringView reportText, QString decimalSeparator)
    : text_(reportText), mark_(decimalSeparator == u","   ? DecimalMark::ToComma
                               : decimalSeparator == u"." ? DecimalMark::ToPoint
                                                          : DecimalMark::Blank),
      marker_(Marker.toString(), Qt::CaseSensitive)
{
}

std::optional<qsizetype> ReportScanner::find(QChar c, qsizetype from) const
{
    if (from >= text_.size())
        return std::nullopt;
    const qsizetype at = text_.indexOf(c, from);
    if (at < 0)
        return std::nullopt;
    return at;
}

QString ReportScanner::decimalFigure(QStringView cell) const
{
    switch (mark_) {
    case DecimalMark::ToComma:
        return cell.toString().replace(u'.', u',');
    case DecimalMark::ToPoint:
        return cell.toString().replace(u',', u'.');
    case DecimalMark::Blank:
        break;
    }
    return {};
}

std::optional<ReportRow> ReportScanner::Next()
{
    if (finished_)
        return std::nullopt;
    // Any failed search ends the scan for good: cursor_ never moves back.
    const auto end = [this]() -> std::optional<ReportRow> {
        finished_ = true;
        return std::nullopt;
    };

    const qsizetype marker =
        cursor_ < text_.size() ? marker_.indexIn(text_, cursor_) : qsizetype(-1);
    if (marker < 0)
        return end();
    const qsizetype listStart = marker + ListOffset;
    std::optional<qsizetype> open = find(u'>', listStart);
    if (!open)
        return end();
    std::optional<qsizetype> close = find(u'<', *open);
    if (!close)
        return end();

    ReportRow row;
    const qsizetype listLength = *open - listStart - DroppedBeforeTag;
    if (listLength >= 1)
        row.parameterText = text_.mid(listStart, listLength).toString();
    row.passText = text_.mid(*open + 1, *close - *open - 1).toString();

    for (int k = 0; k < static_cast<int>(row.figures.size()); ++k) {
        open = find(u'>', *close + ClosingTagLength);
        if (!open)
            return end();
        close = find(u'<', *open + 1);
        if (!close)
            return end();
        const QStringView cell = text_.mid(*open + 1, *close - *open - 1);
        row.figures[static_cast<std::size_t>(k)] =
            k == TotalTradesFigure ? cell.toString() : decimalFigure(cell);
    }
    cursor_ = *open;
    return row;
}

} // namespace vantrel
