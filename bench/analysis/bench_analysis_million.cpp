// The analysis window over a million passes: a redraw of the heatmap, a condition change with
// the table, count and footer, the charts following it, a filter step and a step back of the
// main list followed without rebuilding, and closing the window. Each against its budget and
// beside a floor measured in the same run (one pass over the figure column).
#include "analysis/AnalysisWindow.h"
#include "bench/support/Budget.h"
#include "charts/ChartPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <array>
#include <limits>
#include <numeric>
#include <random>

using namespace vantrel;
using namespace vantrel::bench;

namespace {

constexpr std::size_t kRecords = 1'000'000;

// Records made as numbers at once: a grid of four numeric inputs and a text input, figures that
// depend on them, as an optimization over the grid leaves them.
class GeneratedColumns final : public PassColumns {
public:
    GeneratedColumns()
    {
        std::mt19937 random(29);
        for (auto& column : figures_)
            column.resize(kRecords);
        const char* names[] = {"Период", "Уровень", "Стоп", "Тейк"};
        const int steps[] = {50, 40, 25, 20};
        for (int k = 0; k < 4; ++k) {
            InputColumn input;
            input.name = QString::fromUtf8(names[k]);
            input.numbers.resize(kRecords);
            inputs_.push_back(std::move(input));
        }
        InputColumn mode;
        mode.name = QStringLiteral("Режим");
        mode.numeric = false;
        mode.texts = {QStringLiteral("тренд"), QStringLiteral("флэт")};
        mode.textIds.resize(kRecords);
        for (std::size_t r = 0; r < kRecords; ++r) {
            std::size_t rest = r;
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                const int place = int(rest % std::size_t(steps[k]));
                rest /= std::size_t(steps[k]);
                inputs_[std::size_t(k)].numbers[r] = 10.0 + 5.0 * place;
                sum += place;
            }
            mode.textIds[r] = qint32(r % 2);
            const double noise = double(random() % 1000) / 10.0;
            figures_[0][r] = double(r + 1);
            figures_[1][r] = sum * 10.0 - 500.0 + noise;
            figures_[2][r] = double(20 + random() % 400);
            figures_[3][r] = 1.0 + double(random() % 100) / 100.0;
            figures_[4][r] = double(random() % 5000) / 100.0;
            figures_[5][r] = 100.0 + double(random() % 5000);
            figures_[6][r] = double(random() % 4000) / 100.0;
        }
        inputs_.push_back(std::move(mode));
    }
    std::size_t RecordCount() const override { return kRecords; }
    QString Text(std::size_t record, int column) const override
    {
        return column >= 1 && column <= 7 && record < kRecords
                   ? QString::number(figures_[std::size_t(column - 1)][record])
                   : QString();
    }
    const std::vector<double>& Numbers(int column, QStringView) const override
    {
        static const std::vector<double> none;
        return column >= 1 && column <= 7 ? figures_[std::size_t(column - 1)] : none;
    }
    QString ParameterText(std::size_t) const override { return {}; }
    const std::vector<InputColumn>& Inputs(QStringView) const override { return inputs_; }
    const std::vector<FurtherFigure>& FurtherFigures() const override { return further_; }
    QString FurtherFigureText(std::size_t, std::size_t) const override { return {}; }

private:
    std::array<std::vector<double>, 7> figures_;
    std::vector<InputColumn> inputs_;
    std::vector<FurtherFigure> further_;
};

// The main list over the records: every record, or (after a filter step) every other one.
class MillionSource final : public AnalysisSource {
public:
    std::shared_ptr<const PassColumns> records = std::make_shared<GeneratedColumns>();
    bool narrowed = false;

    std::shared_ptr<const PassColumns> Records() const override { return records; }
    std::vector<std::uint32_t> ListedRecords() const override
    {
        std::vector<std::uint32_t> listed;
        listed.reserve(kRecords);
        for (std::uint32_t r = 0; r < kRecords; r += narrowed ? 2 : 1)
            listed.push_back(r);
        return listed;
    }
    int RowCount() const override { return int(narrowed ? kRecords / 2 : kRecords); }
    QString DecimalSeparator() const override { return QStringLiteral(","); }
    bool Busy() const override { return false; }
    void SaveSelectedRow() override {}
    QStringList LevelLines() const override { return {}; }
};

MillionSource& Source()
{
    static MillionSource source;
    return source;
}

struct Rig {
    QTemporaryDir folder;
    std::unique_ptr<AnalysisWindow> window;
    Rig()
    {
        AnalysisWindowServices services;
        const QString ini = QDir(folder.path()).filePath(QStringLiteral("bench.ini"));
        services.settings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        services.showWarning = [](const QString&) {};
        window = std::make_unique<AnalysisWindow>(Source(), std::move(services));
        window->resize(1400, 800);
        window->show();
        Settle();
    }
    // Until the table, the score and the charts are done.
    void Settle() const
    {
        for (int i = 0; i < 200 || window->Working() || window->ChartsWorking(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

double ScanFloor()
{
    const std::vector<double>& profit = Source().records->Numbers(2, u",");
    return FloorMs([&] {
        double sum = 0;
        for (const double x : profit)
            sum += x > 0 ? x : 0;
        benchmark::DoNotOptimize(sum);
    });
}

void BM_MillionHeatmapRedraw(benchmark::State& state)
{
    Rig rig;
    auto* fold = rig.window->Charts()->findChild<QComboBox*>(QStringLiteral("fold"));
    int turn = 0;
    MeasureAgainstBudget(state, 100, ScanFloor(), [&] {
        // Another fold of the cells, as the user picks it: the heatmap is made again over the
        // rows shown and drawn.
        const int index = ++turn % fold->count();
        fold->setCurrentIndex(index);
        emit fold->activated(index);
        // Made off the window's thread: done when it is in the plot.
        rig.window->Charts()->WaitForCharts();
        rig.window->Charts()->ReplotNow();
    });
}

void BM_MillionConditionChange(benchmark::State& state)
{
    Rig rig;
    int turn = 0;
    // Split into the query's part (conditions, front ranks, rows shown) and the window's (table,
    // count, footer's statistics).
    double setRange = 0, changed = 0;
    MeasureAgainstBudget(state, 100, ScanFloor(), [&] {
        QElapsedTimer t;
        t.start();
        rig.window->Query().SetRange({QStringLiteral("Период"), 10.0 + 5.0 * (turn++ % 20), {}});
        setRange += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        rig.window->ConditionsChanged();
        QApplication::processEvents();
        changed += double(t.nsecsElapsed()) / 1e6;
    });
    state.counters["query_ms"] = setRange / double(state.iterations());
    state.counters["window_ms"] = changed / double(state.iterations());
}

void BM_MillionChartsFollowing(benchmark::State& state)
{
    Rig rig;
    int turn = 0;
    // The condition change itself (table, count, footer) is BM_MillionConditionChange's; timed
    // here is what follows: from the rows shown until every chart is made and in its plot, the
    // one in sight drawn.
    MeasureAgainstBudget(
        state, 200, ScanFloor(),
        [&] {
            rig.window->Query().SetRange(
                {QStringLiteral("Уровень"), 10.0 + 5.0 * (turn++ % 20), {}});
            rig.window->ConditionsChanged();
        },
        [&] {
            rig.window->Charts()->SetShownRows(rig.window->ShownRows());
            rig.window->Charts()->WaitForCharts();
            rig.window->Charts()->ReplotNow();
        });
}

void BM_MillionFilterStepAndBack(benchmark::State& state)
{
    Rig rig;
    MeasureAgainstBudget(state, 200, ScanFloor(), [&] {
        Source().narrowed = !Source().narrowed;
        rig.window->SourceChanged();
        QApplication::processEvents();
    });
    Source().narrowed = false;
}

void BM_MillionClose(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        rig->window->close();
        rig->window.reset();
        state.counters["ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["budget_ms"] = 200;
        state.counters["budget_ratio"] = state.counters["ms"] / 200;
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_MillionHeatmapRedraw)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MillionConditionChange)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MillionChartsFollowing)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MillionFilterStepAndBack)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_MillionClose)->Unit(benchmark::kMillisecond)->Iterations(2);
