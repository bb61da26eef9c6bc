/*
 * Generates a report of random passes and writes it row by row through the tests' writer. One
 * seeded generator feeds the shuffle and then every row's inputs, profit, trades and drawdown, so
 * adding, dropping or reordering a draw changes all that follows it.
 */
#include "bench/support/ReportWriter.h"

#include "tests/support/ReportWriter.h"

#include <QFile>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace vantrel::bench {

namespace {

QByteArray Fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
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

    test::ReportWriter report(file);
    test::ReportPassText row;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The same row object serves every pass, so without this a title would still carry the
        // inputs of the passes before it.
        row.title.clear();
        for (int k = 0; k < inputs; ++k) {
            row.title.append("Input").append(QByteArray::number(k + 1)).append('=');
            row.title.append(QByteArray::number(input(random))).append("; ");
        }
        row.pass = QByteArray::number(order[i]);
        const double p = profit(random);
        const int t = trades(random);
        const double drawdown = std::abs(profit(random)) / 2 + 50;
        // With p = -2500 and t = 50 the third and fourth figures are 0.75 and -50.00; with t = 0
        // both are 0.00, which avoids the division by zero.
        row.figures = {Fixed(p, 2),
                       QByteArray::number(t),
                       Fixed(t == 0 ? 0.0 : std::max(0.0, 1 + p / 10000), 2),
                       Fixed(t == 0 ? 0.0 : p / t, 2),
                       Fixed(drawdown, 2),
                       Fixed(drawdown / 100, 2)};
        report.Add(row);
    }
    if (!report.Finish() || !file.flush())
        return -1;
    return file.size();
}

} // namespace vantrel::bench
