#pragma once

#include "app/Form1Services.h"
#include "app/WindowGrowth.h"
#include "passes/PassTable.h"
#include "report/ReportLoad.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vantrel {

class AnalysisLink;
class AnalysisSource;
class AnalysisWindow;
class EnabledHold;
class LevelDescriptions;
class ListCommands;
class ListView;
class PassRecords;
class uSc_ListView_Xtended_Sort;

// The main window: the pass list and the parameter box side by side over one row of buttons. It
// builds the widgets and wires them to the list's commands (ListCommands), which own the rows and
// the filter levels, and to the analysis window's link; it keeps the parameter box.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Form1Services services = {});
    ~Form1() override;

    // The controls, under the names the rest of the program knows them by.
    ListView* const ListView1;
    QPlainTextEdit* const Text1;
    QPushButton* const Command1; // load a report
    QPushButton* const Command2; // save the parameters as a .set file
    QPushButton* const Command3; // filter
    QPushButton* const Command4; // about
    QPushButton* const undo;     // step back one filter level
    QLabel* const filterfile;    // the filter level, hidden
    QFrame* const waitplease;    // shown while a filter level is restored
    QFrame* const Picture1;      // shown while a report is analysed
    QProgressBar* const ProgressBar1;
    QPushButton* Command5 = nullptr; // "Анализ": opens the analysis window

    // The passes of the last load, each record with its own parameter text; null before one.
    const std::shared_ptr<const PassRecords>& Records() const;
    // What the last load read: an HTML report, or an XML export with its table.
    const LoadedReport& Loaded() const;
    const uSc_ListView_Xtended_Sort* Sorter() const;
    // The text of Text1 with its line breaks as CR LF, the form in which it is shown and saved.
    // When the box shows a text too long to show whole (ParameterBoxContentOf), the display form
    // of the whole text it stands for.
    QString ParameterBoxText() const;
    // Whether the box shows the shortened, read-only form of a giant parameter text.
    bool ParameterBoxShortened() const { return fullParameterText_.has_value(); }
    // Whether a load or a step back is running; other commands wait for it to end.
    bool CommandRunning() const;

    // Loads the report as the load button does once its dialog returned the path: for the
    // command line and for a file dropped on the window. Refused (false) while a command runs,
    // as a click is; a path that is no file is told to the user and changes nothing.
    bool OpenReport(const QString& path);

    // The event handlers, public so that tests can run them as the buttons do.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void undo_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_ItemClick();
    void Command5_Click();
    // The analysis window once opened, else null.
    AnalysisWindow* Analysis() const;
    // What the analysis window reads the list through.
    AnalysisSource& AnalysisBridge();
    const LevelDescriptions& Levels() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Larger than laid out, the list and the parameter box take the room; the buttons keep to
    // the bottom edge.
    void resizeEvent(QResizeEvent* event) override;
    // A file dragged onto the window, the parameter box included, opens as a report.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The analysis window's button (Form1Analysis.cpp).
    void buildAnalysisControls();
    void buildControls();
    void followGrowth();
    void startUp();
    void Text1_Change();
    void showParameterText(const QString& parameterText);
    void showSelectedRowParameters();
    // After a change of the list: the box shows the selected row's pass, or nothing when no row
    // is selected. The box of a pass still selected keeps the user's edits.
    void parameterBoxFollowsList();
    bool takesDrop(QDropEvent* event) const;
    void setProgress(qsizetype maximum, qsizetype value);
    // The buttons look disabled while a command runs.
    void holdButtons(bool running);

    Form1Services services_;
    // The pass's whole parameter text behind a shortened parameter box, for the save; empty
    // otherwise.
    std::optional<QString> fullParameterText_;
    // The record whose parameters the box was last given, in the records then loaded; none for
    // an empty box.
    struct ShownRecord {
        const PassRecords* records;
        std::uint32_t record;
        bool operator==(const ShownRecord&) const = default;
    };
    std::optional<ShownRecord> shownRecord_;
    std::optional<ShownRecord> selectedRecord() const;
    std::unique_ptr<ListCommands> commands_;
    // Destroyed before the commands: the analysis window reads through it while the list stands.
    std::unique_ptr<AnalysisLink> analysisLink_;
    std::unique_ptr<EnabledHold> buttonHold_;
    // Each control's rectangle at the window's laid-out size, and how it follows a larger one.
    struct GrowingControl {
        QWidget* widget;
        QRect designed;
        Growth growth;
    };
    std::vector<GrowingControl> growing_;
};

// The program's picture: the window icon and the About box's image.
QPixmap ProgramIcon();

} // namespace vantrel
