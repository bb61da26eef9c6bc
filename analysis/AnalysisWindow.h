#pragma once

#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisSource.h"
#include "analysis/AnalysisTable.h"
#include "analysis/RowQuery.h"
#include "analysis/TableCsvWriter.h"
#include "passes/InputColumns.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSettings;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;

namespace vantrel {

class ChartPanel;
class CommonDialog;

// What the analysis window takes from its surroundings; tests replace each of them.
struct AnalysisWindowServices {
    // Where size, position and column widths are kept; empty: the user's settings of Vantrel.
    std::function<std::unique_ptr<QSettings>()> settings;
    CommonDialog* dialog = nullptr; // the save dialog for "Экспорт CSV"; must outlive the window
    std::function<void(const QString& message)> showWarning; // empty: a message box
    // From how many records (or rows of a CSV export) the work runs off the window's thread,
    // with a busy bar in the window; below that it is quick enough to wait for.
    int backgroundFrom = 50'000;
};

// A numeric column of the table for the charts: values by storage row, NaN where empty.
struct ChartColumnRef {
    QString name;
    const std::vector<double>* values = nullptr; // valid until the next TableRebuilt
    bool isInput = false;
    int tableColumn = -1;
};

// "Анализ проходов": the main list's passes with their inputs as columns, conditions on any
// column, statistics of the rows shown, export, and "Применить к списку". Non-modal; it follows
// the main list through SourceChanged and SourceSelectionChanged.
class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    AnalysisWindow(AnalysisSource& source, AnalysisWindowServices services,
                   QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // The main list changed. With the same records (a filter step, a step back) only the listed
    // rows change: the rows shown, the statistics, the charts and what depends on the rows
    // follow, the table's own order stays. With new records (a load) the table is built afresh,
    // off the window's thread when it is large, keeping conditions and sort keys whose columns
    // are still there.
    void SourceChanged();
    // The main list was sorted: the table keeps its own order, so nothing changes here.
    void SourceReordered();
    // The main list's selection changed: the same pass is selected here.
    void SourceSelectionChanged();
    // While the main window loads or steps back, the window takes no input.
    void SetBusy(bool busy);

    const AnalysisTable& Table() const { return *table_; }
    // Whether a table of new records is being built (or a CSV written) off the window's thread;
    // the window takes no input meanwhile and shows a busy bar.
    bool Working() const { return building_ || exporting_; }
    // Whether the charts are yet to follow the rows shown or are being made off the thread; the
    // window takes input meanwhile, the charts showing what they showed before.
    bool ChartsWorking() const;
    // Whether a stability score is being made off the thread; its columns are empty meanwhile.
    bool StabilityWorking() const { return scoresRunning_ > 0; }
    RowQuery& Query() { return query_; }
    const RowQuery& Query() const { return query_; }
    AnalysisModel& Model() { return *model_; }

    // For the charts: the numeric columns, the profit's index among them, the rows shown, the
    // selected storage row (-1 for none), and the pane that holds the chart panel (hidden while
    // it has no child widget).
    std::vector<ChartColumnRef> ChartColumns() const;
    int ProfitChartColumn() const;
    const std::vector<int>& ShownRows() const { return query_.Shown(); }
    int SelectedStorageRow() const;
    QWidget* ChartsPane() const { return chartsPane_; }
    ChartPanel* Charts() const { return charts_; }
    // The figure the stability score is made of changed (the charts' choice): the four stability
    // columns are made anew, and the rows shown follow them.
    void StabilityFigureChanged(int chartColumn);

    // Columns made for the window's table outside it (the comparison with other reports): make
    // is asked for them for the table now and for every table built from here on, and they are
    // columns like the table's own (conditions, sort, charts, the stability score, "Применить к
    // списку"). Called again when they changed; an empty function takes them away. The charts
    // take the columns afresh (TableRebuilt).
    using ColumnMaker = std::function<std::vector<TableColumn>(const AnalysisTable& table)>;
    void SetAppendedColumns(ColumnMaker make);

    // The conditions changed from outside (the charts, tests): table, count and footer follow.
    void ConditionsChanged();
    // Exports the rows shown to the path; the reason on failure, also shown to the user.
    std::optional<QString> ExportCsv(const QString& path, CsvForm form);
    // The same to the file the save dialog names: many rows are written off the window's thread
    // with the busy bar counting them; ExportFinished tells the outcome.
    void ExportCsvThroughDialog(CsvForm form);
    // The selected rows as tab-separated text with the header, also put on the clipboard.
    QString CopySelectedRows();
    void ApplyToList();
    void SaveSetOfRow(int storageRow);

    // Widgets, by the names tests and the e2e script know them.
    // The lines of the levels box as shown.
    QStringList ShownLevelLines() const;
    QLabel* CountLabel() const { return count_; }
    QLabel* ConditionsLabel() const { return conditions_; }
    QComboBox* ColumnChoice() const { return columnChoice_; }
    QLineEdit* FromEdit() const { return from_; }
    QLineEdit* ToEdit() const { return to_; }
    QPushButton* ApplyButton() const { return apply_; }
    QTableView* TableView() const { return view_; }
    QTableView* FooterView() const { return footer_; }

public slots:
    // A heatmap cell: the conditions "xColumn = x, yColumn = y" (indexes into ChartColumns()).
    void SetCellConditions(int xColumn, double x, int yColumn, double y);
    // A chart's dot: select that pass here and in the main list.
    void ActivateRow(int storageRow);

signals:
    // The table was built afresh: the columns of ChartColumns() before it are gone. Sent before
    // ShownRowsChanged and SelectedRowChanged of the same rebuild.
    void TableRebuilt();
    // A CSV export through the dialog is done; error is empty when the file was written.
    void ExportFinished(const QString& error);
    void ShownRowsChanged();
    void SelectedRowChanged(int storageRow);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildCharts();
    // Makes the stability columns of the table over the figure in that column on a thread of
    // their own; the table and the rows shown take them when they are done, unless the table
    // was built again meanwhile.
    void startStability(int tableColumn);
    // Whether a table of new records is being built (the one shown belongs to other records).
    bool catchUp();
    // A new table over the records, built now or off the thread; then installTable.
    void buildTable(std::shared_ptr<const PassColumns> records);
    // prepared: the query over the table already, and its statistics, made off the thread.
    void installTable(std::unique_ptr<AnalysisTable> table, RowQuery* prepared = nullptr,
                      std::vector<ColumnStatistics>* statistics = nullptr);
    // The listed rows of the same records changed.
    void followListed();
    void showWork(const QString& caption);
    void setControlsEnabled();
    // The labels and the statistics (when asked) of the rows shown; rowsChanged: announces
    // them (ShownRowsChanged).
    void refresh(bool statistics = true, bool rowsChanged = true);
    void fillColumnChoice();
    void showConditionOfChoice();
    void boundsEdited();
    void headerClicked(int section);
    void selectStorageRow(int storageRow);
    void currentRowChanged();
    void contextMenu(const QPoint& at);
    void syncFooterWidths();
    // The width of a column the user has not sized: enough for its header and the rows in sight.
    void fitColumnWidth(int column);
    void restoreSettings();
    void saveSettings();
    void rememberWidths();
    std::unique_ptr<QSettings> settings() const;
    QString separator() const;

    AnalysisSource& source_;
    AnalysisWindowServices services_;
    InputParser parser_;
    std::unique_ptr<AnalysisTable> table_;
    ColumnMaker appendedColumns_;
    RowQuery query_;
    AnalysisModel* model_ = nullptr;
    StatisticsModel* statistics_ = nullptr;
    QVariantMap widths_; // column widths by column name
    bool syncing_ = false;
    int reportedRow_ = -1; // the storage row last told to the main list and the charts
    bool busy_ = false;
    bool building_ = false; // a table of new records is being made off the thread
    int buildGeneration_ = 0;
    std::shared_ptr<const PassColumns> buildingRecords_; // what is being built
    bool exporting_ = false;                             // a CSV is being written off the thread

    QListWidget* levels_ = nullptr;
    QComboBox* columnChoice_ = nullptr;
    QLabel* fromCaption_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLabel* toCaption_ = nullptr;
    QLineEdit* to_ = nullptr;
    QToolButton* values_ = nullptr;
    QLabel* boundError_ = nullptr;
    QLabel* conditions_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* export_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTableView* view_ = nullptr;
    QTableView* footer_ = nullptr;
    QLabel* workCaption_ = nullptr; // what runs off the thread, beside its busy bar
    QProgressBar* work_ = nullptr;
    QWidget* chartsPane_ = nullptr;
    ChartPanel* charts_ = nullptr;
    // The charts follow the rows shown once changes pause: typing a bound redraws them once.
    QTimer* chartsDue_ = nullptr;
    int stabilityGeneration_ = 0;
    int scoresRunning_ = 0;
};

} // namespace vantrel
