#pragma once

#include "charts/ChartContent.h"
#include "charts/ChartData.h"
#include "charts/Fold.h"
#include "charts/HeatmapGrid.h"
#include "charts/PlotClick.h"
#include "charts/SliceSeries.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTabWidget;
class QCustomPlot;
class QCPColorMap;
class QCPColorScale;
class QCPGraph;
class QCPItemRect;
class QCPItemText;
class QCPTextElement;

namespace vantrel {

class CommonDialog;

// The charts of the analysis window, in tabs: a heatmap of a figure over two inputs, a slice of
// the figure over one input and a scatter of any column against any other. They show the rows the
// table shows and mark its selected pass; clicks on a heatmap cell or a scatter dot go back to the
// table through the signals. Column indexes are indexes into the vector given to SetColumns.
class ChartPanel : public QWidget {
    Q_OBJECT
public:
    enum Tab { HeatmapTab = 0, SliceTab = 1, ScatterTab = 2 };

    explicit ChartPanel(QWidget* parent = nullptr);
    ~ChartPanel() override;

    // A new table (load, step back...). Choices of axes and figure are kept where a column of the
    // same name is still there. All rows are shown until SetShownRows says otherwise.
    void SetColumns(std::vector<ChartColumn> columns, int profitColumn);
    // The same without drawing: for a caller that follows with SetShownRows, so the charts are
    // built once (the ones drawn before stay up until then; they hold no reference to the old
    // columns).
    void SetColumnsWithoutDrawing(std::vector<ChartColumn> columns, int profitColumn);
    // Storage rows passing the conditions, in table order; every chart follows (off the window's
    // thread for many rows, see SetBackgroundFrom). The same rows as the charts show, over the
    // same columns, change nothing.
    void SetShownRows(std::vector<int> rows);
    // The values of these columns changed in place (the stability score came): the charts of
    // any of them are made again, the others stay.
    void ValuesChanged(const std::vector<int>& columns);
    // From how many rows shown the charts are made off the window's thread; below that at once.
    void SetBackgroundFrom(int rows) { backgroundFrom_ = rows; }
    // Whether charts are being made off the window's thread. Meanwhile each chart shows what it
    // showed before, and clicks on it go by what it shows.
    bool Working() const { return running_ > 0; }
    // Runs events until no chart is being made (for tests and benchmarks).
    void WaitForCharts();
    // -1 for none; marked on every chart.
    void SetSelectedRow(int storageRow);
    // The decimal mark of the numbers on the charts, as the analysis window shows them; taken
    // from the next drawing on (SetColumns, SetShownRows).
    void SetDecimalSeparator(const QString& separator);
    // The figure chosen for the heatmap, the slice and the stability score.
    int FigureColumn() const { return figure_; }
    // The chart of the current tab, at its on-screen size or at `atLeast`, whichever is larger;
    // on a tab an analysis added, its own chart, or the page as shown when it has none.
    QImage Render(QSize atLeast) const;

    // The file dialog that "Сохранить изображение" asks; Qt's own unless a test gives another.
    void SetFileDialog(std::unique_ptr<CommonDialog> dialog);
    // The heatmap as drawn (for the window's tests and the benchmarks).
    const HeatmapGrid& Heatmap() const { return heatmap_; }
    // Shows the tab and draws it now rather than on the next event loop pass.
    void ShowTab(Tab tab);
    void ReplotNow();

signals:
    // A heatmap cell was clicked: set the conditions "xColumn = x, yColumn = y".
    void CellConditionsRequested(int xColumn, double x, int yColumn, double y);
    // A scatter dot was clicked: select that pass in the table (and so in the main list).
    void RowActivated(int storageRow);
    // The user chose another figure: the analysis table recomputes its "Устойчивость" column.
    void FigureColumnChanged(int column);
    // A chart took what was made for it (Tab); for the window's tests and the benchmarks.
    void ChartInstalled(int tab);
    // Every chart made off the thread is in place.
    void ChartsFollowed();

private:
    void buildHeatmapPage();
    void buildSlicePage();
    void buildScatterPage();
    void fillChoices();
    void updateHeatmap();
    void updateSlice();
    void updateScatter();
    void installHeatmap(HeatmapGrid grid, int x, int y, int figure);
    void installSlice(SliceContent content, int input, int figure);
    void installScatter(ScatterContent content, int x, int y);
    void updateMarks();
    // Makes a chart's content by make(), off the thread when many rows are shown, and hands it
    // to install unless the chart was asked for again meanwhile.
    template <typename Make, typename Install> void follow(Tab chart, Make make, Install install);
    bool offThread() const;
    // A column's values for make(): shared while the owner keeps them unchanged, else copied
    // when read off the thread.
    std::shared_ptr<const std::vector<double>> shared(int index) const;
    void showWorking();
    // A heatmap axis chosen by the user; the other axis's input swaps the two.
    void heatmapAxisChosen(QComboBox* box, QComboBox* other, int before);
    void scatterMarkInSight();
    void saveImage();

    void heatmapHover(QMouseEvent* event);
    void heatmapClick(QMouseEvent* event);
    void scatterClick(QMouseEvent* event);

    const std::vector<double>& column(int index) const;
    int chosen(const QComboBox* box) const;
    QString number(double value, int digits = 10) const;
    QCustomPlot* currentPlot() const;

    std::vector<ChartColumn> columns_;
    std::vector<int> inputs_; // indexes of the input columns
    int profit_ = -1;
    int figure_ = -1;
    std::size_t rowCount_ = 0;
    std::shared_ptr<const std::vector<int>> shown_;
    bool columnsDue_ = true;  // the charts show other columns than columns_ (or none yet)
    bool scatterDue_ = false; // the scatter is to follow shown_ once its tab is chosen
    int backgroundFrom_ = 50'000;
    // Per chart (Tab): raised by every request, so that content made for an earlier one is
    // dropped.
    int generation_[3] = {};
    int running_ = 0;
    int selected_ = -1;
    Tab preferredTab_ = HeatmapTab;
    QChar mark_ = u'.';
    // The inputs the user chose for the heatmap's axes, by name: chosen again when a table
    // has them again (after "<").
    QString wantedX_;
    QString wantedY_;

    // What each chart shows and of which columns (-1: none, or of a table that is gone): marks
    // and clicks go by these, not by the choices that may be being drawn.
    HeatmapGrid heatmap_;
    int heatmapX_ = -1;
    int heatmapY_ = -1;
    QString heatmapNote_; // said before the heatmap's next description
    int sliceInput_ = -1;
    int sliceFigure_ = -1;
    int scatterXColumn_ = -1;
    int scatterYColumn_ = -1;
    // The storage row of each scatter dot, in the order of the plot's dots (sorted by X).
    std::vector<int> scatterRows_;

    QTabWidget* tabs_ = nullptr;
    QComboBox* figureBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* working_ = nullptr; // "Графики строятся…" while charts are made off the thread

    QComboBox* heatXBox_ = nullptr;
    QComboBox* heatYBox_ = nullptr;
    QComboBox* foldBox_ = nullptr;
    QCustomPlot* heatPlot_ = nullptr;
    QCPColorMap* colorMap_ = nullptr;
    QCPColorScale* colorScale_ = nullptr;
    QCPGraph* heatMark_ = nullptr;
    QCPItemRect* heatFrame_ = nullptr;
    std::vector<QCPItemText*> cellLabels_; // values in the cells of a small grid
    QCPTextElement* heatTitle_ = nullptr;
    QLabel* heatInfo_ = nullptr;
    QLabel* heatEmpty_ = nullptr;

    QComboBox* sliceBox_ = nullptr;
    QCustomPlot* slicePlot_ = nullptr;
    QCPGraph* sliceDots_ = nullptr;
    QCPGraph* sliceLines_[4] = {};
    QCPGraph* sliceMark_ = nullptr;
    QCPTextElement* sliceTitle_ = nullptr;
    QLabel* sliceInfo_ = nullptr;

    QComboBox* scatterXBox_ = nullptr;
    QComboBox* scatterYBox_ = nullptr;
    QCustomPlot* scatterPlot_ = nullptr;
    QCPGraph* scatterDots_ = nullptr;
    QCPGraph* scatterMark_ = nullptr;
    QCPTextElement* scatterTitle_ = nullptr;
    QLabel* scatterInfo_ = nullptr;
    PlotClick click_;

    std::unique_ptr<CommonDialog> dialog_;
};

} // namespace vantrel
