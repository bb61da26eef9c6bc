#pragma once

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace vantrel::test {

// The parts of the main window that filtering works on: the pass list with its eight columns,
// the hidden level label, the "<" button, the wait panel, and a fresh program folder.
struct FilterRig {
    QWidget window;
    ListView* list = new ListView(&window);
    QLabel* filterfile = new QLabel(QStringLiteral("0"), &window);
    QPushButton* undo = new QPushButton(QStringLiteral("<"), &window);
    QWidget* waitplease = new QWidget(&window);
    FilterLevel level{*filterfile, *undo};
    QTemporaryDir folder;
    QString separator = QStringLiteral(",");

    FilterRig()
    {
        AddPassColumns(list->Store());
        AddSortKeyColumn(list->Store());
        filterfile->hide();
        undo->setEnabled(false);
        waitplease->hide();
    }

    QString Folder() const { return folder.path(); }
    QString PathOf(const QString& name) const { return QDir(folder.path()).filePath(name); }
    bool Exists(const QString& name) const { return QFile::exists(PathOf(name)); }

    // Rows of seven texts each; the key column stays empty.
    void Fill(const QList<QStringList>& rows)
    {
        list->Store().Clear();
        list->Store().AddRows(std::vector<QStringList>(rows.begin(), rows.end()));
    }

    // Every row with all eight texts, sort key included.
    QList<QStringList> Rows() const
    {
        QList<QStringList> rows;
        for (int i = 1; i <= list->Store().Count(); ++i) {
            QStringList row{list->Store().Text(i)};
            for (int k = 1; k <= 7; ++k)
                row.append(list->Store().SubItems(i, k));
            rows.append(row);
        }
        return rows;
    }

    // The first-column texts, top to bottom.
    QStringList Passes() const
    {
        QStringList passes;
        for (int i = 1; i <= list->Store().Count(); ++i)
            passes.append(list->Store().Text(i));
        return passes;
    }
};

// Texts from UTF-8 literals.
inline QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList row;
    for (const char* text : texts)
        row.append(QString::fromUtf8(text));
    return row;
}

// A row of seven texts: pass number and the six figures.
inline QStringList Row(std::initializer_list<const char*> texts)
{
    return Texts(texts);
}

// Rows whose pass number is the position and whose figures all hold the given value.
inline QList<QStringList> RowsWithValues(const QStringList& values)
{
    QList<QStringList> rows;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QStringList row{QString::number(i + 1)};
        for (int k = 1; k <= 6; ++k)
            row.append(values[i]);
        rows.append(row);
    }
    return rows;
}

// Whether a new file can be made in the folder: a folder without write permission still takes
// files from a user that permissions do not bind.
inline bool CanCreateIn(const QString& folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    const bool created = probe.open(QIODevice::WriteOnly);
    if (created)
        probe.remove();
    return created;
}

} // namespace vantrel::test
