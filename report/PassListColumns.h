#pragma once

namespace vantrel {

class PassList;

// The pass list's columns in a list, as a load expects them (see PassColumn in passes/PassTable.h).

// Adds the seven visible columns to the empty list, each with its caption and the tag 4.
void AddPassColumns(PassList& list);
// Adds the column that holds sort keys after them: caption "---Xtra---", no tag, width 0 so that
// the user does not see it. Gives its column number.
int AddSortKeyColumn(PassList& list);

} // namespace vantrel
