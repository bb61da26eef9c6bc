#include "report/PassListColumns.h"

#include "passes/PassTable.h"
#include "platform/ListView.h"

namespace vantrel {

void AddPassColumns(ListView& list)
{
    for (const QString& caption : PassColumnCaptions) {
        const int column = list.AddColumn(caption);
        list.SetColumnTag(column, QString::number(PassColumnSortType));
    }
}

int AddSortKeyColumn(ListView& list)
{
    const int column = list.AddColumn(SortKeyColumnCaption());
    list.SetColumnWidth(column, 0);
    return column;
}

} // namespace vantrel
