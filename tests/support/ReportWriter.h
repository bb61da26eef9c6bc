#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

class QIODevice;

namespace vantrel::test {

// One pass of an optimization report as its row holds it, in the report's code page: the title
// attribute (the inputs, "Name=value; " each), the pass number and the six figures (profit,
// total trades, profit factor, expected payoff, drawdown in money and in per cent), each byte
// for byte as the row is to hold it.
struct ReportPassText {
    QByteArray title;
    QByteArray pass;
    std::array<QByteArray, 6> figures;
};

// The same from texts, in Windows-1251 as the terminal writes them.
ReportPassText ReportPassOf(const QString& title, const QString& pass,
                            const std::array<QString, 6>& figures);

// Writes an optimization report as the strategy tester saves it, in the layout of
// tools/make_report.py: the head with the caption row, one table row per pass (every second one
// shaded), the end. The rows go out in pieces, so a report of any size takes little memory.
//
//     QFile file(path); file.open(QIODevice::WriteOnly);
//     ReportWriter report(file);
//     report.Add(ReportPassOf(u"A=1; "_s, u"1"_s, {...}));
//     if (!report.Finish()) { the file is incomplete }
class ReportWriter {
public:
    // Writes the head.
    explicit ReportWriter(QIODevice& out);
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void Add(const ReportPassText& pass);
    // Writes the end; false when any write failed.
    bool Finish();

private:
    void writePending();

    QIODevice& out_;
    QByteArray pending_;
    qsizetype rows_ = 0;
    bool ok_ = true;
};

// A whole report in memory, as ReportWriter writes it.
QByteArray ReportBytes(const std::vector<ReportPassText>& passes);

} // namespace vantrel::test
