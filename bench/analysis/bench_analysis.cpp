// The analysis window on 100,000 passes with 12 inputs: opening with its table, a sort, a change
// of a condition with the count and the statistics, and the CSV export. Each prints its time per
// run in ms, its ratio to the budget (budget_ratio, 1 = at the budget) and its ratio to a floor
// measured in the same run (floor_ratio): the plain work the operation cannot do without.
#include "analysis/AnalysisWindow.h"
#include "analysis/RowsAsPassColumns.h"
#include "analysis/TableCsvWriter.h"

#include "bench/support/Budget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <random>

using namespace vantrel;

using vantrel::bench::FloorMs;
using vantrel::bench::MeasureAgainstBudget;

#include <numeric>

namespace {

constexpr int kRows = 100'000;

// The main list as a report of that size leaves it: texts as shown, one parameter text a pass.
class GeneratedSource final : public AnalysisSource {
public:
    GeneratedSource()
    {
        std::mt19937 random(12);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int i = 0; i < kRows; ++i) {
            rows_.pass.push_back(QString::number(i + 1));
            const int cents = pick(900'001) - 300'000;
            rows_.figures[0].push_back(QString::number(cents / 100.0, 'f', 2).replace(u'.', u','));
            rows_.figures[1].push_back(QString::number(10 + pick(400)));
            rows_.figures[2].push_back(QStringLiteral("1,%1").arg(pick(100)));
            rows_.figures[3].push_back(QStringLiteral("%1,%2").arg(pick(50)).arg(pick(100)));
            rows_.figures[4].push_back(QStringLiteral("%1,00").arg(100 + pick(5000)));
            rows_.figures[5].push_back(QStringLiteral("%1,%2").arg(pick(40)).arg(pick(100)));
            QString params;
            for (int k = 0; k < 10; ++k)
                params += QStringLiteral("Параметр%1=%2; ").arg(k).arg(pick(50) * 5);
            params += QStringLiteral("Лот=0.%1; Режим=%2; ")
                          .arg(1 + pick(5))
                          .arg(pick(2) ? QStringLiteral("тренд") : QStringLiteral("флэт"));
            rows_.parameters.push_back(params);
        }
    }
    SourceRows Rows() const { return rows_; }
    std::shared_ptr<const PassColumns> Records() const override
    {
        if (!records_)
            records_ = std::make_shared<RowsAsPassColumns>(rows_, QStringLiteral(","));
        return records_;
    }
    std::vector<std::uint32_t> ListedRecords() const override
    {
        std::vector<std::uint32_t> all(std::size_t(rows_.Count()));
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    std::optional<std::uint32_t> SelectedRecord() const override { return 0; }
    int RowCount() const override { return rows_.Count(); }
    QString DecimalSeparator() const override { return QStringLiteral(","); }
    bool Busy() const override { return false; }
    void SaveSelectedRow() override {}
    QStringList LevelLines() const override { return {}; }

private:
    SourceRows rows_;
    mutable std::shared_ptr<const PassColumns> records_;
};

const GeneratedSource& Source()
{
    static const GeneratedSource source;
    return source;
}

struct Rig {
    QTemporaryDir folder;
    GeneratedSource& source = const_cast<GeneratedSource&>(Source());
    AnalysisWindowServices Services() const
    {
        AnalysisWindowServices services;
        const QString ini = QDir(folder.path()).filePath(QStringLiteral("bench.ini"));
        services.settings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        services.showWarning = [](const QString&) {};
        // The table at once, so that each benchmark starts on it.
        services.backgroundFrom = std::numeric_limits<int>::max();
        return services;
    }
};

void BM_OpenWithTable(benchmark::State& state)
{
    Rig rig;
    (void)Source();
    // Floor: handing the rows over and reading every figure text as a number once.
    const double floor = FloorMs([&] {
        const SourceRows rows = rig.source.Rows();
        double sum = 0;
        for (const auto& column : rows.figures)
            for (const QString& text : column)
                sum += text.size();
        benchmark::DoNotOptimize(sum);
    });
    MeasureAgainstBudget(state, 300, floor, [&] {
        AnalysisWindowServices services = rig.Services();
        services.backgroundFrom = 0; // as the program opens a large table: off the thread
        AnalysisWindow window(rig.source, std::move(services));
        window.show();
        while (window.Working())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.Table().RowCount());
    });
}

void BM_Sort(benchmark::State& state)
{
    Rig rig;
    AnalysisWindow window(rig.source, rig.Services());
    window.show();
    QApplication::processEvents();
    const int column = window.Table().ColumnNamed(QStringLiteral("Параметр3"));
    std::vector<double> values = window.Table().Column(column).numbers;
    const double floor = FloorMs([&] {
        std::vector<double> copy = values;
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    });
    int turn = 0;
    MeasureAgainstBudget(state, 50, floor, [&] {
        // A header click: a new column ascending, or the same turned round.
        window.Model().Change([&] {
            window.Query().ClickSort(turn++ % 2 ? column : AnalysisTable::ProfitColumn, false);
        });
        QApplication::processEvents();
    });
}

void BM_ConditionWithCountAndStatistics(benchmark::State& state)
{
    Rig rig;
    AnalysisWindow window(rig.source, rig.Services());
    window.show();
    QApplication::processEvents();
    window.Query().ClickSort(AnalysisTable::ProfitColumn, false);
    const std::vector<double>& profit = window.Table().Column(AnalysisTable::ProfitColumn).numbers;
    const double floor = FloorMs([&] {
        double sum = 0;
        for (double x : profit)
            sum += x > 0 ? x : 0;
        benchmark::DoNotOptimize(sum);
    });
    int turn = 0;
    MeasureAgainstBudget(state, 50, floor, [&] {
        window.Query().SetRange({QStringLiteral("Параметр2"), double(turn++ % 100), 200.0});
        window.ConditionsChanged();
        QApplication::processEvents();
    });
    state.counters["rows_shown"] = double(window.ShownRows().size());
}

// What a sort, a filter step or a step back in the main window adds while the window is open:
// the table built afresh from the list, parameter texts already parsed.
void BM_FollowMainList(benchmark::State& state)
{
    Rig rig;
    AnalysisWindow window(rig.source, rig.Services());
    window.show();
    QApplication::processEvents();
    const double floor = FloorMs([&] { benchmark::DoNotOptimize(rig.source.Rows().Count()); });
    MeasureAgainstBudget(state, 300, floor, [&] {
        window.SourceChanged();
        QApplication::processEvents();
    });
}

void BM_CsvExport(benchmark::State& state)
{
    Rig rig;
    AnalysisWindow window(rig.source, rig.Services());
    const QString path = QDir(rig.folder.path()).filePath(QStringLiteral("анализ.csv"));
    const QByteArray sample = CsvBytes(window.Query(), CsvForm::SemicolonComma);
    // Floor: writing bytes of that size whole.
    const double floor = FloorMs([&] { benchmark::DoNotOptimize(WriteWholeFile(path, sample)); });
    MeasureAgainstBudget(state, 1000, floor, [&] {
        benchmark::DoNotOptimize(window.ExportCsv(path, CsvForm::SemicolonComma));
    });
    state.counters["bytes"] = double(sample.size());
}

} // namespace

BENCHMARK(BM_OpenWithTable)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConditionWithCountAndStatistics)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FollowMainList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);
