/*
 * Builds an optimization report as an HTML table and sends it to a device in large pieces. The
 * constructor only queues the head; Add() queues one row and has writePending() pass the queue on
 * once it has grown past the limit; Finish() queues the end and writes what is left, so it has to
 * be called once, after the last Add(). A failed write is remembered in ok_, and Finish() is where
 * the caller learns of it.
 */
#include "tests/support/ReportWriter.h"

#include "platform/Cp1251.h"

#include <QBuffer>
#include <QIODevice>

namespace vantrel::test {

namespace {

constexpr char Head[] =
    "<html>\r\n<head>\r\n<title>Strategy Tester: Sample Advisor</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
    "</head>\r\n<body>\r\n<table width=820 cellspacing=1 cellpadding=3 border=0>\r\n"
    "<tr bgcolor=\"#C0C0C0\" align=right><td>Pass</td><td>Profit</td><td>Total "
    "trades</td><td>Profit factor</td><td>Expected Payoff</td><td>Drawdown "
    "$</td><td>Drawdown %</td></tr>\r\n";
constexpr char Tail[] = "</table>\r\n</body>\r\n</html>\r\n";
// Rows are handed to the device once this many bytes are waiting.
constexpr qsizetype PieceBytes = qsizetype(1) << 20;

} // namespace

ReportPassText ReportPassOf(const QString& title, const QString& pass,
                            const std::array<QString, 6>& figures)
{
    ReportPassText text{EncodeCp1251(title), EncodeCp1251(pass), {}};
    for (std::size_t k = 0; k < figures.size(); ++k)
        text.figures[k] = EncodeCp1251(figures[k]);
    return text;
}

ReportWriter::ReportWriter(QIODevice& out) : out_(out), pending_(Head) {}

void ReportWriter::Add(const ReportPassText& pass)
{
    // rows_ counts from 0, so the first row is plain and the second, with 1 % 2 == 1, is the first
    // shaded one.
    pending_.append(rows_++ % 2 ? "<tr bgcolor=\"#E0E0E0\" align=right>" : "<tr align=right>");
    pending_.append("<td title=\"").append(pass.title).append("\">").append(pass.pass);
    pending_.append("</td>");
    for (std::size_t k = 0; k < pass.figures.size(); ++k) {
        // Total trades is a whole number; the terminal marks the other figures' cells.
        pending_.append(k == 1 ? "<td>" : "<td class=mspt>").append(pass.figures[k]);
        pending_.append("</td>");
    }
    pending_.append("</tr>\r\n");
    if (pending_.size() > PieceBytes)
        writePending();
}

bool ReportWriter::Finish()
{
    pending_.append(Tail);
    writePending();
    return ok_;
}

void ReportWriter::writePending()
{
    // A short write counts as failed too. After a failure later pieces are dropped, yet the queue
    // is still emptied, so it does not grow with the report.
    if (ok_ && out_.write(pending_) != pending_.size())
        ok_ = false;
    pending_.clear();
}

QByteArray ReportBytes(const std::vector<ReportPassText>& passes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ReportWriter report(buffer);
    for (const ReportPassText& pass : passes)
        report.Add(pass);
    report.Finish();
    return bytes;
}

} // namespace vantrel::test
