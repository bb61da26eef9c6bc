/*
 * Builds a pass list's columns, the captioned ones first and the hidden key column behind them.
 */
#include "report/PassListColumns.h"

#include "passes/PassList.h"
#include "passes/PassTable.h"

namespace vantrel {

void AddPassColumns(PassList& list)
{
    for (const QString& caption : PassColumnCaptions) {
        // PassColumnCaptions sets the column order; the number AddColumn returns ties each tag to
        // its column.
        const int column = list.AddColumn(caption);
        list.SetColumnTag(column, QString::number(PassColumnSortType));
    }
}

int AddSortKeyColumn(PassList& list)
{
    const int column = list.AddColumn(SortKeyColumnCaption());
    list.SetColumnWidth(column, 0);
    return column;
}

} // namespace vantrel
