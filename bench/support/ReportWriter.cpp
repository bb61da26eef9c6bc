#include "bench/support/ReportWriter.h"

#include <QFile>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace vantrel::bench {

namespace {

void AppendFixed(QByteArray& out, double value, int decimals)
{
    out.append(QByteArray::number(value, 'f', decimals));
}

} // namespace

qint64 WriteReport(const QString& path, int passes, int inputs, unsigned seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    std::mt19937 random(seed);
    std::vector<int> order(static_cast<std::size_t>(passes));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), random);
    std::uniform_real_distribution<double> profit(-4000, 9000);
    std::uniform_int_distribution<int> trades(0, 900);
    std::uniform_int_distribution<int> input(1, 500);

    QByteArray out;
    out.append("<html>\r\n<head>\r\n<title>Strategy Tester: Sample Advisor</title>\r\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
               "</head>\r\n<body>\r\n<table width=820 cellspacing=1 cellpadding=3 border=0>\r\n"
               "<tr bgcolor=\"#C0C0C0\" align=right><td>Pass</td><td>Profit</td><td>Total "
               "trades</td><td>Profit factor</td><td>Expected Payoff</td><td>Drawdown "
               "$</td><td>Drawdown %</td></tr>\r\n");
    for (std::size_t i = 0; i < order.size(); ++i) {
        out.append(i % 2 ? "<tr bgcolor=\"#E0E0E0\" align=right>" : "<tr align=right>");
        out.append("<td title=\"");
        for (int k = 0; k < inputs; ++k) {
            out.append("Input").append(QByteArray::number(k + 1)).append('=');
            out.append(QByteArray::number(input(random))).append("; ");
        }
        out.append("\">").append(QByteArray::number(order[i])).append("</td>");
        const double p = profit(random);
        const int t = trades(random);
        const double drawdown = std::abs(profit(random)) / 2 + 50;
        out.append("<td class=mspt>");
        AppendFixed(out, p, 2);
        out.append("</td><td>").append(QByteArray::number(t)).append("</td><td class=mspt>");
        AppendFixed(out, t == 0 ? 0.0 : std::max(0.0, 1 + p / 10000), 2);
        out.append("</td><td class=mspt>");
        AppendFixed(out, t == 0 ? 0.0 : p / t, 2);
        out.append("</td><td class=mspt>");
        AppendFixed(out, drawdown, 2);
        out.append("</td><td class=mspt>");
        AppendFixed(out, drawdown / 100, 2);
        out.append("</td></tr>\r\n");
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return -1;
            out.clear();
        }
    }
    out.append("</table>\r\n</body>\r\n</html>\r\n");
    if (file.write(out) != out.size() || !file.flush())
        return -1;
    return file.size();
}

} // namespace vantrel::bench
