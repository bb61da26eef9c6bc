/*
 * Keeps the level as the label's text with no second copy, so each read parses the caption again,
 * and both ways of writing go through SetCaption, which sets the button from the number it reads
 * back.
 */
#include "filter/FilterLevel.h"

#include "platform/Conversions.h"

#include <QAbstractButton>
#include <QLabel>

#include <cmath>

namespace vantrel {

namespace {

// Levels stay exact as doubles and as the whole-number form of LocaleText (less than 16 digits).
constexpr double kHighestLevel = 999'999'999'999'999.0;

} // namespace

FilterLevel::FilterLevel(QLabel& filterfile, QAbstractButton& undo)
    : filterfile_(filterfile), undo_(undo)
{
}

QString FilterLevel::Caption() const
{
    return filterfile_.text();
}

void FilterLevel::SetCaption(const QString& caption, QStringView decimalSeparator)
{
    filterfile_.setText(caption);
    const std::optional<double> value = Value(decimalSeparator);
    if (!value)
        return;
    if (*value > 0)
        undo_.setEnabled(true);
    else if (*value == 0)
        undo_.setEnabled(false);
}

std::optional<double> FilterLevel::Value(QStringView decimalSeparator) const
{
    return LocaleNumber(Caption(), decimalSeparator);
}

std::optional<qint64> FilterLevel::Level(QStringView decimalSeparator) const
{
    const std::optional<double> value = Value(decimalSeparator);
    // The range test is negated so that NaN, which fails both comparisons, is refused as well; it
    // also keeps the cast below within qint64. A caption of 3 gives 3, while 2.5 (floor 2) and -1
    // give nothing.
    if (!value || !(*value >= 0 && *value <= kHighestLevel) || std::floor(*value) != *value)
        return std::nullopt;
    return static_cast<qint64>(*value);
}

void FilterLevel::SetLevel(qint64 level, QStringView decimalSeparator)
{
    SetCaption(LocaleText(static_cast<double>(level), decimalSeparator), decimalSeparator);
}

} // namespace vantrel
