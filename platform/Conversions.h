#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Conversions between texts and numbers as the user's locale has them. The locale enters only
// through its decimal separator: one character, or the empty text when the locale could not be
// read. Callers read the separator once per operation (see LocaleInfo.h) and pass it in.
namespace vantrel {

// Optional blanks, an optional sign, digits with at most one decimal separator, and an optional
// exponent ("1e14"); leading zeros are fine ("007" is 7). Anything else, the empty text included,
// gives no value. Group separators are not accepted, so in a "," locale "1.5" is no number.
std::optional<double> LocaleNumber(QStringView text, QStringView decimalSeparator);

// The value of the longest leading part of the text that forms a number, leading blanks skipped,
// with "." as the decimal point whatever the locale; 0 when there is none. Never fails.
double LeadingNumber(QStringView text);

// The largest whole number not above x: -48.79 gives -49.
double WholePart(double x);

// x as a 32-bit integer when it is a whole number inside that range.
std::optional<qint32> ToInt32(double x);

// The nearest whole number, an exact half going to the even one (2.5 gives 2, 3.5 gives 4);
// nothing when the result does not fit 32 bits.
std::optional<qint32> RoundToEven(double x);

// Whole numbers of less than 16 digits as plain digits, "-" in front when negative (12, -49, 0).
// Other values with at most 15 significant digits, the decimal separator and no trailing zeros;
// very large or small ones in exponent form ("1E+16").
QString LocaleText(double x, QStringView decimalSeparator);

// The shortest text that reads back to the same double, "." as the decimal mark, an exponent
// where that is shorter ("1e+301"); "inf", "-inf", and the empty text for NaN. For output that
// programs read again (the command line's tables, keys made of values).
QString ShortestRoundTripText(double x);

// Formats a number by a pattern: "0" is a zero-filled digit (a value with more integer digits
// than zeros shows them all), "." is the decimal separator followed by as many decimals as there
// are zeros after it (rounded, halves away from zero), a negative value gets "-" in front of
// everything, every other character stands as written. "+0000000000000.0000" gives
// "+0000000001234,5000" for 1234.5 in a "," locale.
QString PatternText(double value, QStringView pattern, QStringView decimalSeparator);
// The same, written into out, whose memory is used again when it is large enough.
void PatternTextInto(QString& out, double value, QStringView pattern, QStringView decimalSeparator);

// Formats a date and time: "yyyy" the four-digit year, "mm" the month (the minute when it follows
// an hour part), "dd" the day, "hh" the hour 00 to 23, "ss" the second; everything else as written.
QString PatternText(const QDateTime& value, QStringView pattern);

// Formats a text that the locale reads as a number (patterns with "0") or as a date or time
// (patterns without): yyyy-mm-dd, dd.mm.yyyy or dd/mm/yyyy dates, hh:mm[:ss] times, or both
// joined by a blank. A text that is neither comes back unchanged.
QString PatternText(QStringView text, QStringView pattern, QStringView decimalSeparator);

// Text operations. Replacing compares exactly and replaces all non-overlapping occurrences from
// left to right; splitting gives the n + 1 pieces around n separators and no piece for the empty
// text; lower-casing covers Cyrillic; trimming removes blanks (0x20 only) at both ends.
QString ReplaceText(QStringView text, QStringView what, QStringView with);
QStringList SplitText(QStringView text, QChar separator);
QString LowerText(QStringView text);
QString TrimBlanks(QStringView text);

} // namespace vantrel
