#include "report/ReportByteScanner.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

constexpr char Marker[] = "td title=";
constexpr qsizetype MarkerLength = sizeof(Marker) - 1;
// The parameter list starts after the marker and the attribute's opening quote.
constexpr qsizetype ListOffset = MarkerLength + 1;
// The list's last character and the closing quote stand before the ">" that ends the list.
constexpr qsizetype DroppedBeforeTag = 2;
// A closing cell tag, "</td>", is skipped before the next cell's ">" is looked for.
constexpr qsizetype ClosingTagLength = 5;

constexpr int TotalTradesFigure = 1;

} // namespace

FigureMark FigureMarkFor(QStringView decimalSeparator)
{
    if (decimalSeparator == u",")
        return FigureMark::ToComma;
    if (decimalSeparator == u".")
        return FigureMark::ToPoint;
    return FigureMark::Blank;
}

qsizetype ShownFigureLength(QByteArrayView cell, int k, FigureMark mark)
{
    return k != TotalTradesFigure && mark == FigureMark::Blank ? 0 : cell.size();
}

void DecodeShownFigure(QByteArrayView cell, int k, FigureMark mark, char16_t* out)
{
    if (ShownFigureLength(cell, k, mark) == 0)
        return;
    DecodeCp1251Into(cell, out);
    if (k == TotalTradesFigure)
        return;
    const char16_t from = mark == FigureMark::ToComma ? u'.' : u',';
    const char16_t to = mark == FigureMark::ToComma ? u',' : u'.';
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (out[i] == from)
            out[i] = to;
    }
}

std::optional<qsizetype> ReportByteScanner::find(char c, qsizetype from) const
{
    if (from >= bytes_.size())
        return std::nullopt;
    // The next tag bracket is mostly a few bytes away: a plain loop finds it before a call to
    // memchr would have started.
    constexpr qsizetype kNear = 32;
    const char* const data = bytes_.data();
    const qsizetype nearEnd = std::min(bytes_.size(), from + kNear);
    for (qsizetype i = from; i < nearEnd; ++i) {
        if (data[i] == c)
            return i;
    }
    if (nearEnd == bytes_.size())
        return std::nullopt;
    from = nearEnd;
    const void* at = std::memchr(bytes_.data() + from, c, std::size_t(bytes_.size() - from));
    if (at == nullptr)
        return std::nullopt;
    return static_cast<const char*>(at) - bytes_.data();
}

std::optional<ReportRowBytes> ReportByteScanner::Next()
{
    if (finished_)
        return std::nullopt;
    // Any failed search ends the scan for good: cursor_ never moves back.
    const auto end = [this]() -> std::optional<ReportRowBytes> {
        finished_ = true;
        return std::nullopt;
    };

    if (cursor_ >= bytes_.size())
        return end();
    const void* found = memmem(bytes_.data() + cursor_, std::size_t(bytes_.size() - cursor_),
                               Marker, std::size_t(MarkerLength));
    if (found == nullptr)
        return end();
    const qsizetype marker = static_cast<const char*>(found) - bytes_.data();
    const qsizetype listStart = marker + ListOffset;
    std::optional<qsizetype> open = find('>', listStart);
    if (!open)
        return end();
    std::optional<qsizetype> close = find('<', *open);
    if (!close)
        return end();

    ReportRowBytes row;
    const qsizetype listLength = *open - listStart - DroppedBeforeTag;
    if (listLength >= 1)
        row.parameterText = bytes_.sliced(listStart, listLength);
    row.passText = bytes_.sliced(*open + 1, *close - *open - 1);

    for (QByteArrayView& figure : row.figures) {
        open = find('>', *close + ClosingTagLength);
        if (!open)
            return end();
        close = find('<', *open + 1);
        if (!close)
            return end();
        figure = bytes_.sliced(*open + 1, *close - *open - 1);
    }
    cursor_ = *open;
    return row;
}

} // namespace vantrel
