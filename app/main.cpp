#include "app/CommandLine.h"
#include "app/Form1.h"
#include "filter/SnapshotFolder.h"
#include "platform/LargeAllocations.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// The interface is Russian, so Qt's own texts (file dialogs, message box buttons, the command
// line's help) are too; without the translations installed they stay English.
void InstallQtRussianTexts(QTranslator& translator)
{
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

// --help and --version print a text and open no window, so they must work without a display.
bool AsksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

// Prints what the command line asked for, or what is wrong with it, and gives the exit status;
// nothing when the program goes on to its window.
std::optional<int> Answer(const vantrel::CommandLine& command)
{
    switch (command.action) {
    case vantrel::CommandLine::Action::Run:
        return std::nullopt;
    case vantrel::CommandLine::Action::ShowHelp:
    case vantrel::CommandLine::Action::ShowVersion:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case vantrel::CommandLine::Action::Fail:
        break;
    }
    std::fputs(command.text.toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    vantrel::ReturnLargeBlocksWhenFreed();
    if (AsksForTextOnly(argc, argv)) {
        const QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
        QTranslator qtTexts;
        InstallQtRussianTexts(qtTexts);
        return Answer(vantrel::ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath()))
            .value_or(0);
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QTranslator qtTexts;
    InstallQtRussianTexts(qtTexts);

    const vantrel::CommandLine command =
        vantrel::ParseCommandLine(QApplication::arguments(), QDir::currentPath());
    if (const std::optional<int> status = Answer(command))
        return *status;

    // Declared before the window, so the window's own snapshot folder outlives it.
    const vantrel::SnapshotFolder snapshots(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    vantrel::Form1Services services;
    services.programFolder = snapshots.Path();
    vantrel::Form1 form(std::move(services));
    form.show();
    // A logout or a kill closes the window as the user would, so its snapshot folder goes too.
    const vantrel::TerminationSignals endOnSignal([&form] { form.close(); });

    if (!snapshots.Usable()) {
        QTimer::singleShot(0, &form, [&form, &snapshots] {
            QMessageBox::warning(&form, QStringLiteral("Vantrel"), snapshots.Problem());
        });
    }
    if (!command.reportPath.isEmpty()) {
        // Once the window is up, so that the load shows its progress in it.
        QTimer::singleShot(0, &form, [&form, path = command.reportPath] { form.OpenReport(path); });
    }
    return QApplication::exec();
}
