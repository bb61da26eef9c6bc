/*
 * Pins down how numbers, dates and texts are converted: reading a number strictly or from the
 * start of a text, rounding, writing with up to fifteen digits or by a pattern, replacing,
 * splitting, lowering and trimming. Most tests are pairs, a _data slot with named rows and a slot
 * that puts one row through the function and compares. The rows pass the decimal separator in, so
 * their results do not hang on the session's locale. The two tests of UserDecimalSeparator do read
 * the environment; the one that changes it does so under LocaleVariables, which restores the old
 * values.
 */
#include "platform/Conversions.h"
#include "platform/LocaleInfo.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace vantrel;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets the locale variables for one test and puts the process's own values back afterwards.
class LocaleVariables {
public:
    // Notes for each variable whether it was set as well as its value, because qgetenv gives an
    // empty array both for an unset variable and for one set to the empty text.
    LocaleVariables()
    {
        for (const char* name : kNames)
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    // Runs also when a failed comparison leaves the test early, so later tests find the
    // environment as it was. A variable that was not set is removed again and not left behind
    // empty.
    ~LocaleVariables()
    {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    // A copy would put the variables back a second time, at the end of its own life, and could
    // undo settings made in between.
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;

    // A null text leaves the variable unset; an empty one sets it to the empty text.
    static void Set(const char* name, const QString& value)
    {
        // Asks isNull and not isEmpty, since the difference between a variable that is unset and
        // one that is empty is what the rows test.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }

private:
    // Only the variables listed here are saved and restored; Set takes any name, so a test that
    // sets a further one has to add it here. The names are string literals, so Saved can keep the
    // bare pointers.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

} // namespace

// The test slots are declared here and defined below in the same order. Qt Test pairs a test with
// its table by name: localeNumberReadsNumbers runs once for each row that
// localeNumberReadsNumbers_data adds.
class TestConversions : public QObject {
    Q_OBJECT

private slots:
    void localeNumberReadsNumbers_data();
    void localeNumberReadsNumbers();
    void localeNumberRejects_data();
    void localeNumberRejects();
    void leadingNumber_data();
    void leadingNumber();
    void wholePartAndInt32_data();
    void wholePartAndInt32();
    void roundToEven_data();
    void roundToEven();
    void localeText_data();
    void localeText();
    void patternTextOfNumber_data();
    void patternTextOfNumber();
    void patternTextOfDateTime_data();
    void patternTextOfDateTime();
    void patternTextOfText_data();
    void patternTextOfText();
    void replaceText_data();
    void replaceText();
    void splitText_data();
    void splitText();
    void lowerAndTrim_data();
    void lowerAndTrim();
    void userDecimalSeparatorReadsTheLocaleVariables_data();
    void userDecimalSeparatorReadsTheLocaleVariables();
    void userDecimalSeparatorFollowsTheEnvironment();
};

// LocaleNumber has to take the whole text as a number: blanks around it, an optional sign, digits
// with at most one separator, and an optional exponent. Digits may be absent on one side of the
// separator but not on both, so ,5 and 5, are numbers here while a lone comma is among the
// rejected texts.
void TestConversions::localeNumberReadsNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<double>("value");

    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    QTest::newRow("leading zeros") << QStringLiteral("007") << comma << 7.0;
    QTest::newRow("comma decimals") << QStringLiteral("-48,79") << comma << -48.79;
    QTest::newRow("point decimals") << QStringLiteral("-48.79") << point << -48.79;
    QTest::newRow("plus sign") << QStringLiteral("+0,87") << comma << 0.87;
    QTest::newRow("blanks around") << QStringLiteral("  235,44 ") << comma << 235.44;
    QTest::newRow("no integer digits") << QStringLiteral(",5") << comma << 0.5;
    QTest::newRow("no decimals after separator") << QStringLiteral("5,") << comma << 5.0;
    QTest::newRow("exponent") << QStringLiteral("1e14") << comma << 1e14;
    QTest::newRow("exponent with sign and decimals")
        << QStringLiteral("-1,5E-3") << comma << -0.0015;
    QTest::newRow("exponent with plus") << QStringLiteral("2.5e+2") << point << 250.0;
    // Too small a value becomes zero and still counts as a number, whereas too large a one, such
    // as 1e999, is rejected in the table below.
    QTest::newRow("too small for a double is zero") << QStringLiteral("1e-999") << point << 0.0;
    // 205 characters of which only the last five matter, so neither the length of the text nor a
    // count of leading zeros may decide that a number is too long.
    QTest::newRow("long digit run")
        << (QString(200, u'0') + QStringLiteral("12,25")) << comma << 12.25;
    QTest::newRow("no separator: whole number") << QStringLiteral("15") << QString() << 15.0;
    QTest::newRow("no separator: exponent") << QStringLiteral("15e2") << QString() << 1500.0;
    // Where the one-pass reading of plain decimals hands over to the full one.
    QTest::newRow("negative zero") << QStringLiteral("-0,00") << comma << -0.0;
    QTest::newRow("sign and fraction only") << QStringLiteral("-,5") << comma << -0.5;
    // Eight digits before the separator and ten after it. Taken as one whole number these 18
    // digits are beyond 2^53, so a double cannot hold each such number exactly and the scaling by
    // the decimals needs care with rounding.
    QTest::newRow("eighteen digits")
        << QStringLiteral("12345678,9012345678") << comma << 12345678.9012345678;
    QTest::newRow("nineteen digits")
        << QStringLiteral("1234567890123456789") << comma << 1234567890123456789.0;
    // 2^53 is 9007199254740992, and above it doubles are two apart. The number in the text lies
    // halfway between 2^53 and 2^53 + 2, and rounding to even gives 2^53.
    QTest::newRow("beyond 2^53, rounded")
        << QStringLiteral("9007199254740993") << comma << 9007199254740992.0;
    // With a blank as separator the blank in front is still dropped as a blank, giving 5; read as
    // the separator it would give 0.5. In the next row the blank stands between digits and does
    // separate.
    QTest::newRow("blank as separator, leading blank")
        << QStringLiteral(" 5") << QStringLiteral(" ") << 5.0;
    QTest::newRow("blank as separator") << QStringLiteral("5 25") << QStringLiteral(" ") << 5.25;
    // The separator is a text and not a single character: it has to match as a whole and be
    // skipped by its full length.
    QTest::newRow("separator of two characters")
        << QStringLiteral("5ab25") << QStringLiteral("ab") << 5.25;
    QTest::newRow("letter as separator") << QStringLiteral("5d25") << QStringLiteral("d") << 5.25;
}

void TestConversions::localeNumberReadsNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(double, value);

    const std::optional<double> number = LocaleNumber(text, separator);
    // Looking into an empty optional is undefined, so its presence is checked first; a failed
    // QVERIFY returns from the test before the next line.
    QVERIFY(number.has_value());
    // QCOMPARE allows doubles a small relative tolerance, so values such as -48.79 need not match
    // to the last bit.
    QCOMPARE(*number, value);
}

// Texts that LocaleNumber must refuse as a whole. It never takes the readable beginning of a text,
// as LeadingNumber does: 12abc is no number here but 12 there.
void TestConversions::localeNumberRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");

    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    QTest::newRow("empty") << QString() << comma;
    QTest::newRow("blanks only") << QStringLiteral("   ") << comma;
    // The separator given is the only one accepted. The point is not read as a second choice under
    // a comma, nor the comma under a point.
    QTest::newRow("point in a comma locale") << QStringLiteral("1.5") << comma;
    QTest::newRow("comma in a point locale") << QStringLiteral("1,5") << point;
    QTest::newRow("group separators") << QStringLiteral("1.000,5") << comma;
    QTest::newRow("two separators") << QStringLiteral("1,2,3") << comma;
    QTest::newRow("separator alone") << QStringLiteral(",") << comma;
    QTest::newRow("sign and separator") << QStringLiteral("-,") << comma;
    QTest::newRow("sign alone") << QStringLiteral("-") << comma;
    QTest::newRow("two signs") << QStringLiteral("+-1") << comma;
    QTest::newRow("sign after digits") << QStringLiteral("5-") << comma;
    QTest::newRow("blank inside") << QStringLiteral("1 000") << comma;
    QTest::newRow("blank after sign") << QStringLiteral("- 5") << comma;
    // Only the blank itself is dropped at the ends. LeadingNumber, in contrast, skips tabs and
    // line ends as well.
    QTest::newRow("tab is no blank") << QStringLiteral("\t5") << comma;
    QTest::newRow("trailing letters") << QStringLiteral("12abc") << comma;
    QTest::newRow("exponent without digits") << QStringLiteral("1e") << comma;
    QTest::newRow("exponent sign without digits") << QStringLiteral("1e+") << comma;
    QTest::newRow("exponent without mantissa") << QStringLiteral("e5") << comma;
    QTest::newRow("overflow") << QStringLiteral("1e999") << comma;
    // The largest double is about 1.7977e308, so this value lies just past it, where 1e999 is far
    // outside.
    QTest::newRow("negative overflow") << QStringLiteral("-1,8e308") << comma;
    // Infinity, NaN and hexadecimal forms are accepted by the C library's strtod, so a reading
    // built on it would have to keep them out beforehand.
    QTest::newRow("inf") << QStringLiteral("inf") << comma;
    QTest::newRow("infinity") << QStringLiteral("-Infinity") << comma;
    QTest::newRow("nan") << QStringLiteral("nan") << comma;
    QTest::newRow("hex") << QStringLiteral("0x10") << comma;
    // Arabic-Indic digits count as digits for QChar::isDigit, but here only 0 to 9 do.
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << comma;
    // An empty separator means that there is no fraction at all. It does not fall back on the
    // point, as the next row shows.
    QTest::newRow("no separator: fraction") << QStringLiteral("1,5") << QString();
    QTest::newRow("no separator: point") << QStringLiteral("1.5") << QString();
}

void TestConversions::localeNumberRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);

    const std::optional<double> number = LocaleNumber(text, separator);
    // Shows the number that was wrongly read. value_or lets the message be built also in the good
    // case, where there is no number.
    QVERIFY2(!number.has_value(), qPrintable(QString::number(number.value_or(0))));
}

// LeadingNumber reads as far as the text makes a number and ignores the rest. The decimal sign is
// the point whatever the locale, and a text that does not begin with a number gives 0, so the
// caller cannot tell abc from 0.
void TestConversions::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("digits then letters") << QStringLiteral("12abc") << 12.0;
    QTest::newRow("blanks, sign, decimals") << QStringLiteral("  -3.5x") << -3.5;
    QTest::newRow("tab, CR, LF skipped") << QStringLiteral("\t\r\n7") << 7.0;
    QTest::newRow("comma is no decimal point") << QStringLiteral("1,5") << 1.0;
    QTest::newRow("point without integer digits") << QStringLiteral(".5") << 0.5;
    QTest::newRow("plus sign") << QStringLiteral("+4") << 4.0;
    QTest::newRow("exponent") << QStringLiteral("2.5e-1") << 0.25;
    // The exponent counts only once a digit follows it. In 1e+x none does, so the reading goes
    // back to the 1 before the e.
    QTest::newRow("exponent without digits is left") << QStringLiteral("1e+x") << 1.0;
    QTest::newRow("letters only") << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("point alone") << QStringLiteral(".") << 0.0;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
    QTest::newRow("blank ends the number") << QStringLiteral("4 5") << 4.0;
    // Reading stops at the comma, which leaves -0: the digits after it do not count, and the value
    // is zero.
    QTest::newRow("negative key pattern sign") << QStringLiteral("-0,0001") << -0.0;
    // Here an overflow gives infinity with the sign of the text, where LocaleNumber gives no
    // number.
    QTest::newRow("overflow keeps the sign") << QStringLiteral("-1e999") << -kInfinity;
}

void TestConversions::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);

    QCOMPARE(LeadingNumber(text), value);
}

// Two functions share the rows. WholePart goes down and not towards zero, so -48.79 gives -49.
// ToInt32 does not round at all: it gives a value only when x is already whole and inside the
// 32-bit range.
void TestConversions::wholePartAndInt32_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("whole");
    QTest::addColumn<bool>("isInt32");

    QTest::newRow("negative goes down") << -48.79 << -49.0 << false;
    QTest::newRow("positive goes down") << 1234.56 << 1234.0 << false;
    QTest::newRow("small negative") << -0.5 << -1.0 << false;
    QTest::newRow("whole") << 7.0 << 7.0 << true;
    QTest::newRow("int32 maximum") << 2147483647.0 << 2147483647.0 << true;
    // One past the largest 32-bit integer. A double holds it exactly, so the limit can be tested
    // to the unit at both ends.
    QTest::newRow("beyond int32 maximum") << 2147483648.0 << 2147483648.0 << false;
    QTest::newRow("int32 minimum") << -2147483648.0 << -2147483648.0 << true;
    QTest::newRow("beyond int32 minimum") << -2147483649.0 << -2147483649.0 << false;
    // Infinity is its own whole part and has no integer, so it must be turned away before any
    // conversion.
    QTest::newRow("infinity") << kInfinity << kInfinity << false;
}

void TestConversions::wholePartAndInt32()
{
    QFETCH(double, x);
    QFETCH(double, whole);
    QFETCH(bool, isInt32);

    QCOMPARE(WholePart(x), whole);
    const std::optional<qint32> asInt = ToInt32(x);
    QCOMPARE(asInt.has_value(), isInt32);
    // Without a value there is nothing to compare; the check above has already made sure that this
    // is the expected case.
    if (isInt32)
        QCOMPARE(double(*asInt), x);
}

// A half goes to the even neighbour: 2.5 to 2, but 3.5 to 4. Where fits is false the third column
// is only a filler 0 and is not compared.
void TestConversions::roundToEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("rounded");

    QTest::newRow("2.5 to even 2") << 2.5 << true << 2;
    QTest::newRow("3.5 to even 4") << 3.5 << true << 4;
    QTest::newRow("0.5 to 0") << 0.5 << true << 0;
    QTest::newRow("-2.5 to -2") << -2.5 << true << -2;
    QTest::newRow("-3.5 to -4") << -3.5 << true << -4;
    QTest::newRow("below half") << 1.4999999 << true << 1;
    QTest::newRow("above half") << 2.6 << true << 3;
    QTest::newRow("negative above half") << -2.6 << true << -3;
    QTest::newRow("stays at int32 maximum") << 2147483647.4 << true << 2147483647;
    // The half lies between 2147483647 and 2147483648; the even one is the latter, which no longer
    // fits. At the other end -2147483648.5 goes to the even -2147483648 and does fit, so the range
    // has to be judged after rounding.
    QTest::newRow("half above int32 maximum") << 2147483647.5 << false << 0;
    QTest::newRow("half below int32 minimum to even")
        << -2147483648.5 << true << std::numeric_limits<int>::min();
    QTest::newRow("far outside") << 1e10 << false << 0;
    // Each ordered comparison with NaN is false, so a test of the form x < low or x > high would
    // let it pass.
    QTest::newRow("NaN") << kNaN << false << 0;
    QTest::newRow("infinity") << -kInfinity << false << 0;
}

void TestConversions::roundToEven()
{
    QFETCH(double, x);
    QFETCH(bool, fits);
    QFETCH(int, rounded);

    const std::optional<qint32> result = RoundToEven(x);
    QCOMPARE(result.has_value(), fits);
    if (fits)
        QCOMPARE(*result, rounded);
}

// LocaleText writes at most 15 significant digits, without trailing zeros. From 1e15 on, and for
// very small values, it changes to the exponent form with a sign and at least two exponent digits.
void TestConversions::localeText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    QTest::newRow("12") << 12.0 << comma << QStringLiteral("12");
    QTest::newRow("-49") << -49.0 << comma << QStringLiteral("-49");
    QTest::newRow("0") << 0.0 << comma << QStringLiteral("0");
    // The sign of a negative zero is not written, so both zeros give the same text.
    QTest::newRow("negative zero") << -0.0 << comma << QStringLiteral("0");
    QTest::newRow("15 digits stay digits")
        << 999999999999999.0 << comma << QStringLiteral("999999999999999");
    QTest::newRow("negative 15 digits")
        << -123456789012345.0 << point << QStringLiteral("-123456789012345");
    QTest::newRow("16 digits in exponent form") << 1e15 << comma << QStringLiteral("1E+15");
    QTest::newRow("1E+16") << 1e16 << point << QStringLiteral("1E+16");
    // Sixteen digits are rounded to fifteen: 1234567890123456 becomes 1,23456789012346, the 5
    // going up because of the 6 that is dropped.
    QTest::newRow("large with decimals")
        << 1234567890123456.0 << comma << QStringLiteral("1,23456789012346E+15");
    QTest::newRow("comma decimals") << -48.79 << comma << QStringLiteral("-48,79");
    QTest::newRow("point decimals") << -48.79 << point << QStringLiteral("-48.79");
    // Writing falls back on the point when no separator is given. Reading does not: LocaleNumber
    // with an empty separator refuses such a text, so the two are no inverse of each other there.
    QTest::newRow("no separator writes a point") << 2.5 << QString() << QStringLiteral("2.5");
    QTest::newRow("15 significant digits")
        << 1.0 / 3.0 << comma << QStringLiteral("0,333333333333333");
    // The sum is stored as 0.30000000000000004; at 15 digits the excess disappears.
    QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << comma << QStringLiteral("0,3");
    QTest::newRow("small in exponent form") << 1e-7 << comma << QStringLiteral("1E-07");
    QTest::newRow("small with decimals") << -2.5e-10 << comma << QStringLiteral("-2,5E-10");
}

void TestConversions::localeText()
{
    QFETCH(double, x);
    QFETCH(QString, separator);
    QFETCH(QString, text);

    QCOMPARE(LocaleText(x, separator), text);
}

// In a pattern a 0 is a place that is always filled, the point marks where the separator goes, and
// other characters are copied. A negative value puts a minus in front by itself.
void TestConversions::patternTextOfNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    // Thirteen places before the separator, four after it in the longer two. The plus is a plain
    // character of the pattern and not a sign rule, so the rows use the plus patterns for values
    // from zero up and the others for negative ones.
    const QString key4Plus = QStringLiteral("+0000000000000.0000");
    const QString key4 = QStringLiteral("0000000000000.0000");
    const QString key2Plus = QStringLiteral("+0000000000000");
    const QString key2 = QStringLiteral("0000000000000");
    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");

    QTest::newRow("key 1234.5") << 1234.5 << key4Plus << comma
                                << QStringLiteral("+0000000001234,5000");
    QTest::newRow("key -7.25") << -7.25 << key4 << comma << QStringLiteral("-0000000000007,2500");
    QTest::newRow("key 0") << 0.0 << key4Plus << comma << QStringLiteral("+0000000000000,0000");
    QTest::newRow("key 150, point")
        << 150.0 << key4Plus << point << QStringLiteral("+0000000000150.0000");
    // 1e14 has 15 digits for 13 places. The places are a minimum, so the text grows and no digit
    // is cut off.
    QTest::newRow("key 1e14 shows all digits")
        << 1e14 << key4Plus << comma << QStringLiteral("+100000000000000,0000");
    QTest::newRow("key 42") << 42.0 << key2Plus << comma << QStringLiteral("+0000000000042");
    QTest::newRow("key -5") << -5.0 << key2 << comma << QStringLiteral("-0000000000005");
    QTest::newRow("whole key rounds")
        << 41.5 << key2Plus << comma << QStringLiteral("+0000000000042");
    QTest::newRow("no separator writes a point")
        << 1.5 << QStringLiteral("0.00") << QString() << QStringLiteral("1.50");
    QTest::newRow("decimals rounded")
        << 2.345678 << QStringLiteral("0.0000") << point << QStringLiteral("2.3457");
    // Patterns round a half away from zero, unlike RoundToEven: 2.5 gives 3 here and 2 there.
    QTest::newRow("half away from zero")
        << 2.5 << QStringLiteral("0") << point << QStringLiteral("3");
    QTest::newRow("negative half away from zero")
        << -0.125 << QStringLiteral("0.00") << point << QStringLiteral("-0.13");
    QTest::newRow("exact half in decimals")
        << 0.375 << QStringLiteral("0.00") << comma << QStringLiteral("0,38");
    // The double nearest to 2.675 lies slightly below it, so it goes down to 2.67. The 0.375 above
    // is exact in binary and is a true half, which goes up.
    QTest::newRow("just below half by binary value")
        << 2.675 << QStringLiteral("0.00") << point << QStringLiteral("2.67");
    // Rounding can add a digit in front: 99.5 becomes 100 although the pattern has two places.
    QTest::newRow("carry adds a digit")
        << 99.5 << QStringLiteral("00") << point << QStringLiteral("100");
    QTest::newRow("carry through the decimals")
        << 9.99996 << QStringLiteral("0.0000") << point << QStringLiteral("10.0000");
    // The sign comes from the value and not from the rounded digits, so -0.00001 keeps its minus
    // though only zeros are left. Negative zero is not below zero and gets none.
    QTest::newRow("negative rounding to zero keeps its sign")
        << -0.00001 << key4 << comma << QStringLiteral("-0000000000000,0000");
    QTest::newRow("negative zero is no negative value")
        << -0.0 << key2Plus << comma << QStringLiteral("+0000000000000");
    // Digits fill the places from the right, and those left over go in at the first place: 56
    // stands after the dash and 1234 before it.
    QTest::newRow("literals between digits")
        << 123456.0 << QStringLiteral("00-00") << point << QStringLiteral("1234-56");
    // Neither character has a special meaning: # stands as written, and % does not multiply the
    // value by 100.
    QTest::newRow("literals after decimals")
        << 1.5 << QStringLiteral("#0.0 %") << comma << QStringLiteral("#1,5 %");
    // Without a 0 before the point nothing is padded there: 12.5 still shows its 12, while 0.5
    // begins with the separator.
    QTest::newRow("no integer zeros")
        << 12.5 << QStringLiteral(".00") << point << QStringLiteral("12.50");
    QTest::newRow("no integer zeros, no integer part")
        << 0.5 << QStringLiteral(".00") << point << QStringLiteral(".50");
    // Every digit of the binary value is written, however many there are.
    QTest::newRow("huge value") << 0x1p250 << QStringLiteral("0.0") << point
                                << QStringLiteral("18092513943330655534932966407607485602073435"
                                                  "10400633813116524750123642650624.0");
}

void TestConversions::patternTextOfNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, separator);
    QFETCH(QString, text);

    QCOMPARE(PatternText(value, pattern, separator), text);

    // Written over an earlier, longer text, none of which may show through.
    QString reused = QStringLiteral("+9999999999999999999,9999 left over");
    PatternTextInto(reused, value, pattern, separator);
    QCOMPARE(reused, text);
}

void TestConversions::patternTextOfDateTime_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    // Month, day, hour, minute and second are all different and below ten, so swapped fields and a
    // lost leading zero both show.
    const QDateTime morning(QDate(2024, 3, 7), QTime(9, 5, 4));
    QTest::newRow("date key") << morning << QStringLiteral("yyyy-mm-dd")
                              << QStringLiteral("2024-03-07");
    // mm has two meanings, decided by what comes before it: after hh it is the minute, here 05,
    // otherwise the month, which would be 03.
    QTest::newRow("time key: mm after hh is the minute")
        << morning << QStringLiteral("hh-mm-ss") << QStringLiteral("09-05-04");
    QTest::newRow("month and minute in one pattern")
        << morning << QStringLiteral("dd.mm.yyyy hh:mm") << QStringLiteral("07.03.2024 09:05");
    QTest::newRow("mm before any hour is the month")
        << morning << QStringLiteral("mm/dd") << QStringLiteral("03/07");
    QTest::newRow("late hour") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))
                               << QStringLiteral("hh:mm:ss") << QStringLiteral("23:59:58");
    QTest::newRow("four-digit year") << QDateTime(QDate(800, 1, 2), QTime(0, 0))
                                     << QStringLiteral("yyyy") << QStringLiteral("0800");
    // Single letters are not fields, so a pattern has to double them to get a value.
    QTest::newRow("single letters stand as written")
        << morning << QStringLiteral("y m d h s") << QStringLiteral("y m d h s");
}

void TestConversions::patternTextOfDateTime()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);

    QCOMPARE(PatternText(value, pattern), text);
}

// The pattern decides how the text is read: as a number with the given separator for the digit
// patterns, as a date or time for the others. A text that cannot be read that way comes back
// unchanged, so the caller gets no sign of failure except the text itself.
void TestConversions::patternTextOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("result");

    const QString key4Plus = QStringLiteral("+0000000000000.0000");
    const QString key4 = QStringLiteral("0000000000000.0000");
    const QString date = QStringLiteral("yyyy-mm-dd");
    const QString time = QStringLiteral("hh-mm-ss");
    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");

    QTest::newRow("number, comma")
        << QStringLiteral("1234,5") << key4Plus << comma << QStringLiteral("+0000000001234,5000");
    QTest::newRow("negative number")
        << QStringLiteral("-7,25") << key4 << comma << QStringLiteral("-0000000000007,2500");
    QTest::newRow("number, point")
        << QStringLiteral("0.87") << key4Plus << point << QStringLiteral("+0000000000000.8700");
    QTest::newRow("whole key of a number with decimals")
        << QStringLiteral("42,4") << QStringLiteral("+0000000000000") << comma
        << QStringLiteral("+0000000000042");
    QTest::newRow("not a number comes back")
        << QStringLiteral("abc") << key4Plus << comma << QStringLiteral("abc");
    QTest::newRow("wrong separator comes back")
        << QStringLiteral("1.5") << key4Plus << comma << QStringLiteral("1.5");
    QTest::newRow("empty comes back") << QString() << key4Plus << comma << QString();

    QTest::newRow("iso date") << QStringLiteral("2024-03-07") << date << comma
                              << QStringLiteral("2024-03-07");
    QTest::newRow("dotted date") << QStringLiteral("07.03.2024") << date << comma
                                 << QStringLiteral("2024-03-07");
    // The day comes first in dotted and slashed dates, so 7/3/2024 is 7 March and not 3 July.
    // Fields of one digit are accepted and padded in the result.
    QTest::newRow("slashed date, short fields")
        << QStringLiteral("7/3/2024") << date << comma << QStringLiteral("2024-03-07");
    QTest::newRow("date and time, time key")
        << QStringLiteral("2024-03-07 23:59:58") << time << comma << QStringLiteral("23-59-58");
    // Seconds that are not given count as 0.
    QTest::newRow("date and short time")
        << QStringLiteral("07.03.2024 9:05") << time << comma << QStringLiteral("09-05-00");
    QTest::newRow("date alone is midnight")
        << QStringLiteral("07.03.2024") << time << comma << QStringLiteral("00-00-00");
    QTest::newRow("time alone") << QStringLiteral("10:30") << time << comma
                                << QStringLiteral("10-30-00");
    // A time without a date is taken to lie on 30 December 1899, and that date appears when a date
    // pattern is applied to it.
    QTest::newRow("time alone stands on day zero")
        << QStringLiteral("10:30:15") << date << comma << QStringLiteral("1899-12-30");
    QTest::newRow("blanks around")
        << QStringLiteral(" 2024-03-07 ") << date << comma << QStringLiteral("2024-03-07");
    // An impossible day must not roll over: counting on from February 2024 would make it 2 March.
    // The text comes back as it was.
    QTest::newRow("no such day") << QStringLiteral("31.02.2024") << date << comma
                                 << QStringLiteral("31.02.2024");
    QTest::newRow("no such hour") << QStringLiteral("25:00") << time << comma
                                  << QStringLiteral("25:00");
    QTest::newRow("trailing text")
        << QStringLiteral("2024-03-07x") << date << comma << QStringLiteral("2024-03-07x");
    QTest::newRow("mixed separators")
        << QStringLiteral("07.03/2024") << date << comma << QStringLiteral("07.03/2024");
    // A number is not read as a count of days, even though it is readable with the separator
    // given.
    QTest::newRow("a number is no date")
        << QStringLiteral("1234,5") << date << comma << QStringLiteral("1234,5");
}

void TestConversions::patternTextOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, separator);
    QFETCH(QString, result);

    // QStringView selects the overload for texts, beside the ones for a double and a QDateTime
    // used above.
    QCOMPARE(PatternText(QStringView(text), pattern, separator), result);
}

void TestConversions::replaceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("result");

    // Only the semicolon followed by a blank is matched, so the last one, with nothing after it,
    // stays.
    QTest::newRow("display form, first pass")
        << QStringLiteral("A=1; B=2;") << QStringLiteral("; ") << QStringLiteral("\r\n")
        << QStringLiteral("A=1\r\nB=2;");
    // The search goes on behind each match: in aaa the first two letters are replaced and the
    // third is left, giving ba.
    QTest::newRow("non-overlapping from the left") << QStringLiteral("aaa") << QStringLiteral("aa")
                                                   << QStringLiteral("b") << QStringLiteral("ba");
    QTest::newRow("replacement is not searched again")
        << QStringLiteral("ab") << QStringLiteral("a") << QStringLiteral("aa")
        << QStringLiteral("aab");
    QTest::newRow("case matters") << QStringLiteral("aA") << QStringLiteral("a")
                                  << QStringLiteral("b") << QStringLiteral("bA");
    QTest::newRow("remove") << QStringLiteral(";a;;b;") << QStringLiteral(";") << QString()
                            << QStringLiteral("ab");
    // An empty search text has to be caught on its own, since QString::replace would insert the
    // replacement at each position instead.
    QTest::newRow("empty what changes nothing")
        << QStringLiteral("abc") << QString() << QStringLiteral("x") << QStringLiteral("abc");
    QTest::newRow("not found") << QStringLiteral("abc") << QStringLiteral("x")
                               << QStringLiteral("y") << QStringLiteral("abc");
}

void TestConversions::replaceText()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(QString, result);

    QCOMPARE(ReplaceText(text, what, with), result);
}

// A text with n separators gives n + 1 pieces, empty ones included, so a;b; has three. The empty
// text is the exception with no piece at all, where QString::split would give one empty piece.
void TestConversions::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty text, no piece") << QString() << QStringList();
    QTest::newRow("no separator") << QStringLiteral("a") << QStringList{QStringLiteral("a")};
    QTest::newRow("separator alone") << QStringLiteral(";") << QStringList{QString(), QString()};
    QTest::newRow("empty piece inside")
        << QStringLiteral("a;;b")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("separator at the end")
        << QStringLiteral("a;b;")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()};
}

void TestConversions::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);

    QCOMPARE(SplitText(text, u';'), pieces);
}

// Both functions start from the same text and must not do each other's work: lowering keeps the
// blanks, trimming keeps the case.
void TestConversions::lowerAndTrim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("Latin") << QStringLiteral(" The Grid ") << QStringLiteral(" the grid ")
                           << QStringLiteral("The Grid");
    // Ё stands apart from the run А to Я in Unicode, so lowering by a fixed distance within that
    // run would miss it.
    QTest::newRow("Cyrillic with Yo")
        << QStringLiteral("ПРОСАДКА Ёж") << QStringLiteral("просадка ёж")
        << QStringLiteral("ПРОСАДКА Ёж");
    // Only blanks are trimmed, unlike QString::trimmed, which takes tabs as well.
    QTest::newRow("tabs are no blanks")
        << QStringLiteral("\tX\t") << QStringLiteral("\tx\t") << QStringLiteral("\tX\t");
    QTest::newRow("inner blanks stay")
        << QStringLiteral("  a  b  ") << QStringLiteral("  a  b  ") << QStringLiteral("a  b");
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("   ") << QString();
}

void TestConversions::lowerAndTrim()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, trimmed);

    QCOMPARE(LowerText(text), lower);
    QCOMPARE(TrimBlanks(text), trimmed);
}

void TestConversions::userDecimalSeparatorReadsTheLocaleVariables_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcNumeric");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("separator");

    // A QString without a value is null, which makes Set remove the variable; the next one is not
    // null and sets it to the empty text.
    const QString unset;
    const QString empty = QStringLiteral("");
    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    const QString ru = QStringLiteral("ru_RU.UTF-8");
    const QString en = QStringLiteral("en_US.UTF-8");

    QTest::newRow("nothing set") << unset << unset << unset << point;
    QTest::newRow("LANG alone") << unset << unset << ru << comma;
    QTest::newRow("LC_NUMERIC before LANG") << unset << QStringLiteral("de_DE@euro") << en << comma;
    // The order is LC_ALL, LC_NUMERIC, LANG, and the first that is set and not empty decides, so
    // English in LC_ALL wins over Russian in the two others.
    QTest::newRow("LC_ALL before the others") << en << ru << ru << point;
    QTest::newRow("empty variables count as unset") << empty << empty << ru << comma;
    // C and POSIX are answers in themselves: they give the point and do not pass the question on
    // to the Russian variables after them.
    QTest::newRow("C") << QStringLiteral("C") << ru << ru << point;
    QTest::newRow("C with codeset") << QStringLiteral("C.UTF-8") << unset << ru << point;
    QTest::newRow("POSIX") << unset << QStringLiteral("POSIX") << ru << point;
    QTest::newRow("name without codeset") << QStringLiteral("de_DE") << unset << unset << comma;
    QTest::newRow("English") << unset << unset << en << point;
}

void TestConversions::userDecimalSeparatorReadsTheLocaleVariables()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcNumeric);
    QFETCH(QString, lang);
    QFETCH(QString, separator);

    // Has to come before the calls of Set, as it saves what it finds, and needs a name: an unnamed
    // object would be destroyed at the end of this line and restore nothing later.
    const LocaleVariables restore;
    LocaleVariables::Set("LC_ALL", lcAll);
    LocaleVariables::Set("LC_NUMERIC", lcNumeric);
    LocaleVariables::Set("LANG", lang);

    QCOMPARE(UserDecimalSeparator(), separator);
}

// Run once as the user's session has it and once under a Russian locale: the conversions above
// take their separator as an argument and must not follow the process locale, while
// UserDecimalSeparator must.
void TestConversions::userDecimalSeparatorFollowsTheEnvironment()
{
    // Skips and does not fail without the variable, since a plain run has no separator to expect.
    if (!qEnvironmentVariableIsSet("VANTREL_EXPECT_SEPARATOR"))
        QSKIP("no expected separator given for this environment");
    const QString expected = qEnvironmentVariable("VANTREL_EXPECT_SEPARATOR");

    const QString separator = UserDecimalSeparator();
    QCOMPARE(separator, expected);
    // Takes -48.79 both ways with the separator found: the text made here has to read as that
    // number, and the number has to be written as the same text again.
    const QString profit = QStringLiteral("-48") + separator + QStringLiteral("79");
    QCOMPARE(LocaleNumber(profit, separator), std::optional<double>(-48.79));
    QCOMPARE(LocaleText(-48.79, separator), profit);
}

// No test here needs a GUI. The .moc include that follows supplies the meta-object code for the
// test class defined above.
QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
