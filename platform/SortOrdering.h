#pragma once

#include <QStringView>

namespace vantrel {

// The text order in which the list sorts its rows. Texts compare character by character
// (ordinal), except that two texts that are both numeric sort keys (a "+" or "-", digits, and at
// most one "," or "." followed by digits) compare by value, exactly, whatever their lengths: so
// -48,79 sorts below -1 and keys of more than 13 integer digits still sort by value. To keep the
// order a proper total order, the empty text comes first, then every numeric key, then all other
// texts. Gives a negative number, 0 or a positive number, like QString::compare.
int CompareSortTexts(QStringView a, QStringView b);

// Whether the text is a numeric sort key in the sense above.
bool IsNumericSortKey(QStringView text);

} // namespace vantrel
