#pragma once

namespace vantrel {

class AnalysisWindow;
class ParallelCoordinatesTab;
class ParetoTab;

// The tabs "Парето" and "Параллельные координаты" beside the charts of the analysis window,
// following its table, rows shown, selection and figure, and sending back through it the
// objectives chosen, the pass clicked and the conditions dragged along an axis.
struct MultiObjectiveTabs {
    ParetoTab* pareto = nullptr;
    ParallelCoordinatesTab* parallel = nullptr;
};

// Call once the window's charts are built and before its first table.
MultiObjectiveTabs AttachMultiObjectiveTabs(AnalysisWindow& window);

} // namespace vantrel
