#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <optional>

namespace vantrel {

// One pass as cut from a report row: views of the report's own bytes, valid while they are.
struct ReportRowBytes {
    QByteArrayView passText;
    // Profit, total trades, profit factor, expected payoff, drawdown in money and in per cent, as
    // the report writes them.
    std::array<QByteArrayView, 6> figures;
    // The parameter list of the row's title attribute without its last character.
    QByteArrayView parameterText;
};

// How the list writes the five decimal figures (every one but total trades) for the user's
// decimal separator: "," turns every "." into ",", "." every "," into ".", and any other
// separator leaves those figures empty.
enum class FigureMark { ToComma, ToPoint, Blank };
FigureMark FigureMarkFor(QStringView decimalSeparator);
// The length of figure k (0 for profit, 1 for total trades, ...) as the list shows it, and its
// characters, written to out.
qsizetype ShownFigureLength(QByteArrayView cell, int k, FigureMark mark);
void DecodeShownFigure(QByteArrayView cell, int k, FigureMark mark, char16_t* out);

// ReportScanner's scan on the report's raw bytes: the markup it looks for is ASCII and the code
// page has one byte per character, so the rows and the positions are the same as in the decoded
// text, and only the texts that are kept need decoding. See ReportScanner for the rules.
class ReportByteScanner {
public:
    explicit ReportByteScanner(QByteArrayView bytes) : bytes_(bytes) {}

    // The next row, or nothing when the bytes hold no further complete row.
    std::optional<ReportRowBytes> Next();
    // Goes on over longer bytes of which the current ones are the start (more of a file come into
    // view), from the same cursor: a row that the shorter bytes did not hold whole is cut again.
    void View(QByteArrayView longer)
    {
        bytes_ = longer;
        finished_ = false;
    }

    // The row cursor, 1-based, as ReportScanner::Cursor.
    qsizetype Cursor() const { return cursor_ + 1; }
    qsizetype Length() const { return bytes_.size(); }

private:
    // The first c at or after from, or -1.
    qsizetype find(char c, qsizetype from) const;
    // The first row marker at or after from, as memmem finds it, or null.
    const char* findMarker(qsizetype from) const;

    QByteArrayView bytes_;
    qsizetype cursor_ = 0; // 0-based
    bool finished_ = false;
};

} // namespace vantrel
