#pragma once

#include <QString>

#include <functional>

namespace vantrel {

class AnalysisWindow;
class CommonDialog;
class ComparisonTab;
class ForwardTab;

// What the tabs take from the window's surroundings: its file dialog, its warnings and its
// decimal mark.
struct ForwardComparisonServices {
    CommonDialog* dialog = nullptr;
    std::function<void(const QString& message)> showWarning;
    std::function<QString()> decimalSeparator;
};

// The tabs "Вперёд" and "Сравнение" beside the charts of the analysis window. "Вперёд" follows
// the rows shown and the selection, and is disabled (its tooltip says why) while the table has
// no back and forward results; "Сравнение" compares the window's whole table with the reports
// the user adds through the window's file dialog, refusals told through its warnings, and puts
// the comparison's figures into the window's table as columns (see MakeComparisonColumns) for as
// long as reports are added.
struct ForwardComparisonTabs {
    ForwardTab* forward = nullptr;
    ComparisonTab* comparison = nullptr;
};

// Call once the window's charts are built and before its first table.
ForwardComparisonTabs AttachForwardComparisonTabs(AnalysisWindow& window,
                                                  ForwardComparisonServices services);

} // namespace vantrel
