#pragma once

#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <array>
#include <optional>

namespace vantrel {

// One pass as cut from a report row.
struct ReportRow {
    // The pass number exactly as the report writes it.
    QString passText;
    // Profit, total trades, profit factor, expected payoff, drawdown in money and in per cent, in
    // that order. Total trades is the report's text; the other five carry the locale's decimal
    // mark, and are empty when the separator is neither "." nor ",".
    std::array<QString, 6> figures;
    // The parameter list of the row's title attribute without its last character.
    QString parameterText;
};

// Cuts the pass rows out of an optimization report's text in one forward scan. It does not parse
// HTML: a row starts at the exact, case-sensitive marker "td title=", the parameter list is cut
// by position (the one character after the marker is skipped, the two before the next ">" are
// dropped), and the pass number and the six figures are the texts between the next ">" and "<"
// pairs, taken by count. A row with fewer cells takes the missing ones from whatever text follows
// it, and the scan goes on after the last ">" so found.
//
// Every search starts where the previous one ended, so the scan never goes back and ends after at
// most one row per marker. When a search after a marker finds nothing, the text ends inside that
// row: the incomplete row is not returned and the scan is over.
//
// The scanner keeps a view of the text: the text must outlive it.
class ReportScanner {
public:
    // The decimal separator decides how the five decimal figures are written: "," turns every
    // "." into ",", "." turns every "," into ".", anything else leaves those figures empty.
    ReportScanner(QStringView reportText, QString decimalSeparator);

    // The next row, or nothing when the text holds no further complete row.
    std::optional<ReportRow> Next();

    // The row cursor: the 1-based position where the search for the next row begins, 1 before
    // the first row and afterwards the ">" that opened the last row's sixth figure cell. It lies
    // in 1 to Length() for a text that is not empty, so it can serve as a progress value.
    qsizetype Cursor() const { return cursor_ + 1; }
    qsizetype Length() const { return text_.size(); }

private:
    enum class DecimalMark { ToComma, ToPoint, Blank };

    // The index of the first c at or after from, if any.
    std::optional<qsizetype> find(QChar c, qsizetype from) const;
    QString decimalFigure(QStringView cell) const;

    QStringView text_;
    DecimalMark mark_;
    QStringMatcher marker_;
    qsizetype cursor_ = 0; // 0-based
    bool finished_ = false;
};

} // namespace vantrel
