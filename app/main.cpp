#include "app/Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));

    vantrel::Form1Services services;
    services.programFolder = QCoreApplication::applicationDirPath();
    vantrel::Form1 form(std::move(services));
    form.show();
    return QApplication::exec();
}
