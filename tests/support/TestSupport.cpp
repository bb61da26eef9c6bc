/*
 * Gives tests a scripted file dialog, fixture files and generated reports. Writing a file or
 * making a report ends the run with qFatal() on failure, while a file that cannot be read gives
 * empty bytes, just as an empty file does.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace vantrel::test {

void FakeCommonDialog::show(const QString& kind)
{
    // What the caller set is recorded before setChosen() gets the answer, so the lists show the
    // request and not the reply.
    shownKinds.append(kind);
    shownFilters.append(Filter());
    shownFileNames.append(FileName());
    // Once the script has run out, further dialogs get the empty answer.
    setChosen(answers.isEmpty() ? QString() : answers.takeFirst());
}

QString DataPath(const QString& name)
{
    return QDir(qEnvironmentVariable("VANTREL_TEST_DATA")).filePath(name);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString MakeReport(const QString& folder, const QString& name, const QStringList& options)
{
    const QString tool = qEnvironmentVariable("VANTREL_REPORT_GENERATOR");
    const QString out = QDir(folder).filePath(name);
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{tool, QStringLiteral("--out"), out, QStringLiteral("--expect"),
                              out + QStringLiteral(".expect")} +
                      options);
    // waitForFinished() is also false when python3 did not start or took longer than two minutes.
    if (tool.isEmpty() || !process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("report generator failed: %s", process.readAllStandardError().constData());
    return out;
}

} // namespace vantrel::test
