#pragma once

#include "report/ReportRow.h"

#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <optional>

namespace vantrel {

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
// The program reads reports with ReportReader (report/ReportReader.h), which follows these rules on
// the file's bytes; this scanner of the whole text is kept as the oracle that the tests, the
// fuzzers and the benchmarks hold the reader to.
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
