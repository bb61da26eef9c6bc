// Loads one report through the main window, as a click on the load button does (the reader, both
// sorts, the top row's parameters), and prints how long that took, the rows listed and the peak
// memory. Used for the figures of very large and malformed files:
//   probe_load REPORT [REPORT ...]
#include "app/Form1.h"
#include "platform/ListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir programFolder;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        vantrel::Form1Services services;
        services.dialog = std::make_unique<ChosenFile>(path);
        services.decimalSeparator = [] { return QStringLiteral(","); };
        services.programFolder = programFolder.path();
        vantrel::Form1 form(std::move(services));
        form.show();
        QCoreApplication::processEvents();

        const long before = PeakRssKiB();
        QElapsedTimer clock;
        clock.start();
        form.Command1_Click();
        QCoreApplication::processEvents();
        const qint64 ms = clock.elapsed();
        const double fileMiB = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
        std::printf("%s: %.1f MiB, %d rows listed, %lld ms from the click to the list shown, "
                    "peak RSS %.0f MiB (%.0f MiB before the load)\n",
                    qPrintable(QFileInfo(path).fileName()), fileMiB, form.ListView1->Count(),
                    static_cast<long long>(ms), PeakRssKiB() / 1024.0, before / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
