#pragma once

#include "analysis/RobustRegions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTabWidget;
class QTimer;

namespace vantrel {

class AnalysisSource;
class AnalysisWindow;
class CommonDialog;
class RegionsTab;
struct AnalysisWindowServices;

// Puts the tab "Области" beside the analysis window's charts and keeps it to the rows shown, the
// figure chosen in "Показатель" and the tab's level: when one changes, the regions are found
// again while the tab is in sight (else when it is next shown). On many passes the search runs
// off the window's thread over a copy of the table; a result that comes after a newer change is
// dropped. A region chosen selects its best pass; its ranges can become the window's conditions;
// the next optimization around it is saved as the expert's settings file in the form the report's
// terminal reads (an XML export's: UTF-16, an HTML report's: 8-bit).
class RegionsLink : public QObject {
    Q_OBJECT
public:
    // Passes of the rows shown from which the search goes off the window's thread.
    static constexpr int ThreadedFrom = 100'000;

    // Takes the window's file dialog and warning from the services; does nothing when the
    // window's charts have no tabs.
    RegionsLink(AnalysisWindow& window, AnalysisSource& source,
                const AnalysisWindowServices& services, std::function<QString()> decimalSeparator);

    RegionsTab* Tab() const;
    // The regions the tab shows (none while they are being found).
    const RegionsResult& Result() const { return result_; }
    // Finds the regions now when that is due and the tab is in sight (tests; the window does it
    // on its own).
    void Update();
    // The region's (0 for the first) ranges of every input as the window's conditions.
    void SetRegionConditions(int region);
    // Plans the next optimization around the region (-1: the first) and saves it through the
    // window's file dialog.
    void SaveNextOptimization(int region, bool finer);
    // The file name the dialog proposes: the report's base name and the region's number.
    static QString ProposedFileName(const QString& reportPath, int regionNumber);

private:
    void due();
    void tableRebuilt();
    void regionChosen(int region);
    void put(RegionsResult result, const ResultTable& table);
    // The regions as the rows, figure and level stand now, found on this thread if need be.
    void catchUp();
    void compute(bool mayThread);
    int figureColumn() const;
    QString note(int chosenRegion) const;

    AnalysisWindow& window_;
    AnalysisSource& source_;
    CommonDialog* dialog_ = nullptr;
    std::function<void(const QString&)> showWarning_;
    std::function<QString()> decimalSeparator_;
    QPointer<QTabWidget> tabs_;
    QPointer<RegionsTab> tab_;
    QTimer* pause_ = nullptr;
    RegionsResult result_;
    int shownCount_ = 0; // of the rows the result was found over
    bool due_ = true;
    bool computing_ = false;
    int generation_ = 0;
};

} // namespace vantrel
