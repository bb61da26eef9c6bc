// Loads each given report through the main window, as a click on the load button does (the
// reader, both sorts, the top row's parameters), then clicks a new column, clicks it again, filters
// by profit, steps back and closes the window. Prints for each step how long it took and the
// longest stretch in which the window answered no event (a timer that should fire every
// millisecond measures it), and the load's peak memory. Used for the figures of very large and
// malformed files:
//   probe_load REPORT [REPORT ...]
#include "app/Form1.h"
#include "platform/ListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

class ChosenFile final : public vantrel::CommonDialog {
public:
    explicit ChosenFile(QString path) : path_(std::move(path)) {}
    void ShowOpen() override { setChosen(path_); }
    void ShowSave() override { setChosen({}); }

private:
    QString path_;
};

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
        std::printf("  %-28s %6lld ms, longest stretch without events %4lld ms\n", name,
                    static_cast<long long>(total.elapsed()), static_cast<long long>(longest_));
        std::fflush(stdout);
    }

private:
    void tick()
    {
        longest_ = std::max(longest_, since_.restart());
    }

    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir programFolder;
    StallMeter meter;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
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
                dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("0"));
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
