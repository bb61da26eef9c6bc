#include "app/CommandLine.h"
#include "app/Form1.h"
#include "filter/SnapshotFolder.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));

    // The interface is Russian, so Qt's own texts (file dialogs, message box buttons, the
    // command line's help) are too; without the translations installed they stay English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    const vantrel::CommandLine command =
        vantrel::ParseCommandLine(QApplication::arguments(), QDir::currentPath());
    switch (command.action) {
    case vantrel::CommandLine::Action::Run:
        break;
    case vantrel::CommandLine::Action::ShowHelp:
    case vantrel::CommandLine::Action::ShowVersion:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case vantrel::CommandLine::Action::Fail:
        std::fputs(command.text.toLocal8Bit().constData(), stderr);
        return 2;
    }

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
