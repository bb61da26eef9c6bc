// Loads each given report through the main window, as a click on the load button does (the
// reader, both sorts, the top row's parameters), then clicks a new column, clicks it again, filters
// by profit, steps back and closes the window. Prints for each step how long it took and the
// longest stretch in which the window answered no event (a timer that should fire every
// millisecond measures it), and the load's peak memory. Used for the figures of very large and
// malformed files:
//   probe_load REPORT [REPORT ...]
// With --analysis, each report is loaded and then opened in the analysis window instead: the
// click on "Анализ" until the table is shown, the same main-list sort with the window open and
// closed (and their ratio), a range typed into the conditions and the charts following it, a
// CSV of every row, closing both windows, and the peak memory against the file's size:
//   probe_load --analysis REPORT [REPORT ...]
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "platform/LargeAllocations.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

class ChosenFile final : public vantrel::CommonDialog {
public:
    explicit ChosenFile(QString path, QString savePath = {})
        : path_(std::move(path)), savePath_(std::move(savePath))
    {
    }
    void ShowOpen() override { setChosen(path_); }
    void ShowSave() override { setChosen(savePath_); }

private:
    QString path_;
    QString savePath_;
};

// The resident memory now, from the kernel's own count.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The longest time between two runs of the event loop while a step runs.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    }

    template <typename Step> void Measure(const char* name, Step step)
    {
        longest_ = 0;
        QElapsedTimer total;
        total.start();
        since_.start();
        timer_.start();
        step();
        tick();
        timer_.stop();
        last_ = total.elapsed();
        std::printf("  %-28s %6lld ms, longest stretch without events %4lld ms\n", name,
                    static_cast<long long>(last_), static_cast<long long>(longest_));
        std::fflush(stdout);
    }
    // The time of the last step measured.
    qint64 Last() const { return last_; }

private:
    void tick() { longest_ = std::max(longest_, since_.restart()); }

    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 last_ = 0;
};

// Runs events until the analysis window has nothing running off its thread: the table, a CSV
// and the charts, which are part of what the user waits for.
void WaitForAnalysis(const vantrel::AnalysisWindow& window)
{
    while (window.Working() || window.ChartsWorking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

// The report through the analysis window (see the head of the file).
void ProbeAnalysis(const QString& path, const QString& programFolder, StallMeter& meter)
{
    const QString csvPath = QDir(programFolder).filePath(QStringLiteral("analysis.csv"));
    vantrel::Form1Services services;
    services.dialog = std::make_unique<ChosenFile>(path, csvPath);
    services.decimalSeparator = [] { return QStringLiteral(","); };
    services.programFolder = programFolder;
    const QString settings = QDir(programFolder).filePath(QStringLiteral("analysis.ini"));
    services.analysisSettings = [settings] {
        return std::make_unique<QSettings>(settings, QSettings::IniFormat);
    };
    services.showWarning = [](const QString& message) {
        std::printf("  warning: %s\n", qPrintable(message));
    };
    auto* form = new vantrel::Form1(std::move(services));
    form->show();
    QCoreApplication::processEvents();
    const double fileMiB = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    std::printf("%s: %.1f MiB\n", qPrintable(QFileInfo(path).fileName()), fileMiB);
    form->Command1_Click();
    QCoreApplication::processEvents();
    std::printf("  %d rows listed, resident %ld MiB, peak %ld MiB\n",
                form->ListView1->Store().Count(), ResidentKiB() / 1024, PeakRssKiB() / 1024);

    meter.Measure("analysis, click to table shown", [&] {
        form->Command5_Click();
        WaitForAnalysis(*form->Analysis());
    });
    vantrel::AnalysisWindow& window = *form->Analysis();
    // The stability score follows the table on a thread of its own: its working memory is part
    // of opening the window, and a sort measured meanwhile would share the processor with it.
    while (window.StabilityWorking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("  analysis window open, score made: resident %ld MiB, peak %ld MiB\n",
                ResidentKiB() / 1024, PeakRssKiB() / 1024);
    // The same sort, from the same column, with the window open and closed.
    form->ListView1_ColumnClick(2);
    QCoreApplication::processEvents();
    meter.Measure("sort with the analysis window open", [&] {
        form->ListView1_ColumnClick(4);
        QCoreApplication::processEvents();
    });
    const qint64 open = meter.Last();
    window.hide();
    form->ListView1_ColumnClick(2);
    QCoreApplication::processEvents();
    meter.Measure("sort with the analysis window closed", [&] {
        form->ListView1_ColumnClick(4);
        QCoreApplication::processEvents();
    });
    const qint64 closed = meter.Last();
    std::printf("  open / closed sort: %.2f x\n",
                static_cast<double>(open) / static_cast<double>(std::max<qint64>(closed, 1)));
    form->Command5_Click();
    WaitForAnalysis(window);
    // A range typed into the condition strip, as the user does: the table, the count and the
    // footer follow at once, the charts once the typing pauses (their pause included).
    const auto typeFrom = [&](const QString& column, const QString& text) {
        window.ColumnChoice()->setCurrentIndex(window.ColumnChoice()->findData(column));
        window.FromEdit()->setText(text);
        emit window.FromEdit()->textEdited(text);
    };
    meter.Measure("condition typed (budget 100 ms)", [&] {
        typeFrom(QStringLiteral("Прибыль"), QStringLiteral("0"));
        QCoreApplication::processEvents();
    });
    meter.Measure("charts following it", [&] { WaitForAnalysis(window); });
    typeFrom(QStringLiteral("Прибыль"), QString());
    WaitForAnalysis(window);
    meter.Measure("analysis CSV of every row", [&] {
        window.ExportCsvThroughDialog(vantrel::CsvForm::SemicolonComma);
        WaitForAnalysis(window);
    });
    std::printf("  after the CSV: resident %ld MiB\n", ResidentKiB() / 1024);
    std::printf("  CSV %.1f MiB\n",
                static_cast<double>(QFileInfo(csvPath).size()) / (1024.0 * 1024.0));
    const double peakMiB = PeakRssKiB() / 1024.0;
    std::printf("  peak RSS %.0f MiB: %.2f x the file\n", peakMiB, peakMiB / fileMiB);
    meter.Measure("close (both windows, budget 200 ms)", [&] {
        form->close();
        delete form;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // As vantrel's own main() does.
    vantrel::ReturnLargeBlocksWhenFreed();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir programFolder;
    StallMeter meter;
    const bool analysis = argc > 1 && std::strcmp(argv[1], "--analysis") == 0;
    for (int i = analysis ? 2 : 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (analysis) {
            ProbeAnalysis(path, programFolder.path(), meter);
            continue;
        }
        vantrel::Form1Services services;
        services.dialog = std::make_unique<ChosenFile>(path);
        services.decimalSeparator = [] { return QStringLiteral(","); };
        services.programFolder = programFolder.path();
        auto* form = new vantrel::Form1(std::move(services));
        form->show();
        QCoreApplication::processEvents();

        const long before = PeakRssKiB();
        const double fileMiB = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
        std::printf("%s: %.1f MiB\n", qPrintable(QFileInfo(path).fileName()), fileMiB);
        meter.Measure("load, click to list shown", [&] {
            form->Command1_Click();
            QCoreApplication::processEvents();
        });
        std::printf("  %d rows listed, peak RSS %.0f MiB (%.0f MiB before the load)\n",
                    form->ListView1->Store().Count(), PeakRssKiB() / 1024.0, before / 1024.0);
        meter.Measure("new column click", [&] {
            form->ListView1_ColumnClick(7);
            QCoreApplication::processEvents();
        });
        meter.Measure("reversal", [&] {
            form->ListView1_ColumnClick(7);
            QCoreApplication::processEvents();
        });
        meter.Measure("filter step, profit >= 0", [&] {
            QTimer::singleShot(0, form, [] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))
                    ->setText(QStringLiteral("0"));
                dialog->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            });
            form->Command3_Click();
            QCoreApplication::processEvents();
        });
        std::printf("  %d rows left\n", form->ListView1->Store().Count());
        meter.Measure("step back", [&] {
            form->undo_Click();
            QCoreApplication::processEvents();
        });
        std::printf("  %d rows back\n", form->ListView1->Store().Count());
        meter.Measure("close", [&] {
            form->close();
            delete form;
        });
    }
    return 0;
}
