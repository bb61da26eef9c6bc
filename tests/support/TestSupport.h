#pragma once

#include "widgets/CommonDialog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel::test {

// A file dialog that answers from a script instead of asking: each Show takes the next answer
// (a path, or the empty text for Cancel) and records what the caller had set.
class FakeCommonDialog final : public CommonDialog {
public:
    QStringList answers;
    QStringList shownFilters;
    QStringList shownFileNames; // the file name set before each Show
    QStringList shownKinds;     // "open" or "save"
    QStringList usedFiles;      // the file name at each FileUsed

    void ShowOpen() override { show(QStringLiteral("open")); }
    void ShowSave() override { show(QStringLiteral("save")); }
    void FileUsed() override { usedFiles.append(FileName()); }

private:
    void show(const QString& kind);
};

// The folder of the fixtures under tests/data.
QString DataPath(const QString& name);
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// Runs the report generator with the given options and returns the report's path; the expected
// rows (--expect) go beside it with the extension ".expect". Fails the test when it cannot run.
QString MakeReport(const QString& folder, const QString& name, const QStringList& options);

} // namespace vantrel::test
