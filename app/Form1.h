#pragma once

#include "app/WindowGrowth.h"
#include "passes/PassTable.h"
#include "platform/Clock.h"
#include "platform/CommonDialog.h"
#include "platform/EnabledHold.h"
#include "platform/LocaleInfo.h"
#include "platform/UrlOpener.h"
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
class QSettings;

namespace vantrel {

class AnalysisSource;
class AnalysisWindow;
class FilterLevel;
class LevelRecords;
class PassRecords;
class LevelDescriptions;
class ListModel;
class ListView;
class uSc_ListView_Xtended_Sort;

// What the main window takes from its surroundings. The program passes the real ones; tests
// replace the file dialog, the locale, the folder, the clock, the browser and the message box.
struct Form1Services {
    std::unique_ptr<CommonDialog> dialog;                         // null: Qt's file dialog
    DecimalSeparatorSource decimalSeparator;                      // empty: the user's locale
    QString programFolder;                                        // where the snapshot files live
    Clock clock;                                                  // empty: the system clock
    UrlOpener openUrl;                                            // empty: the desktop's browser
    std::function<void(const QString& message)> showWarning;      // empty: a message box
    std::function<std::unique_ptr<QSettings>()> analysisSettings; // empty: the user's settings
};

// The main window: the pass list and the parameter box side by side over one row of buttons. It
// owns the program's state (the rows, the parameter texts, the sorter, the filter level, the
// parameter box) and routes each event to the part of the program that handles it.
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
    const std::shared_ptr<const PassRecords>& Records() const { return loadedReport_.records; }
    // What the last load read: an HTML report, or an XML export with its table.
    const LoadedReport& Loaded() const { return loadedReport_; }
    const uSc_ListView_Xtended_Sort* Sorter() const { return sorter_.get(); }
    // The text of Text1 with its line breaks as CR LF, the form in which it is shown and saved.
    // When the box shows a text too long to show whole (ParameterBoxContentOf), the display form
    // of the whole text it stands for.
    QString ParameterBoxText() const;
    // Whether the box shows the shortened, read-only form of a giant parameter text.
    bool ParameterBoxShortened() const { return fullParameterText_.has_value(); }
    // Whether a load or a step back is running; other commands wait for it to end.
    bool CommandRunning() const { return commandRunning_; }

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
    AnalysisWindow* Analysis() const { return analysis_; }
    // What the analysis window reads the list through.
    AnalysisSource& AnalysisBridge();
    const LevelDescriptions& Levels() const { return *levelDescriptions_; }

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
    class ReportHost;
    // Holds off every other command of the window while one runs that lets events run; the
    // buttons it ignores look disabled meanwhile.
    class CommandScope {
    public:
        // The list's first events come an interval into the command.
        explicit CommandScope(Form1& form);
        ~CommandScope() { running_ = false; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        bool& running_;
        EnabledHold buttons_;
    };
    // Keeps the list's records as a filter step leaves its level, for the step back: made before
    // the step, it hands them over as it goes when the level went up.
    class LevelKeeping {
    public:
        explicit LevelKeeping(Form1& form);
        ~LevelKeeping();
        LevelKeeping(const LevelKeeping&) = delete;
        LevelKeeping& operator=(const LevelKeeping&) = delete;
        // The digest of the snapshot the step wrote (FilterStepOutcome::snapshotDigest).
        void Written(std::optional<quint64> digest) { digest_ = digest; }

    private:
        Form1& form_;
        std::optional<qint64> level_;
        std::vector<std::uint32_t> origins_;
        std::optional<quint64> digest_;
    };
    class AnalysisLink;
    struct AnalysisLinkDeleter {
        void operator()(AnalysisLink* link) const;
    };

    // The analysis window's part (Form1Analysis.cpp): the button, and keeping the window and the
    // level descriptions in step after each command on the list.
    void buildAnalysisControls();
    void analysisBusy();
    void analysisFollow();
    void analysisSelectionFollow();
    void analysisReordered();
    void describeLevel(const QString& description);

    void buildControls();
    void followGrowth();
    void startUp();
    void Text1_Change();
    void showParameterText(const QString& parameterText);
    void showSelectedRowParameters();
    // After a change of the list: the box shows the selected row's pass, or nothing when no row
    // is selected. The box of a pass still selected keeps the user's edits.
    void parameterBoxFollowsList();
    void sortByPassNumber();
    // Tells the sorter whether empty figures sort lowest: they do in an XML export.
    void sortEmptyFiguresLowest();
    bool takesDrop(QDropEvent* event) const;
    void setProgress(qsizetype maximum, qsizetype value);
    bool letEventsRun();
    QString vbGetLocaleInfo(qint32 lcInfoType) const;
    // The locale query for the decimal separator (LOCALE_SDECIMAL).
    static constexpr qint32 LocaleDecimalSeparator = 14;
    QString decimalSeparator() const { return vbGetLocaleInfo(LocaleDecimalSeparator); }

    Form1Services services_;
    std::unique_ptr<uSc_ListView_Xtended_Sort> sorter_;
    std::unique_ptr<FilterLevel> filterLevel_;
    QList<QPixmap> imglstListImages;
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
    // The records each filter level's list showed, for the steps back.
    std::unique_ptr<LevelRecords> levelRecords_;
    // What the last load read; its kind decides the form of a saved .set file.
    LoadedReport loadedReport_;
    bool commandRunning_ = false;
    bool closing_ = false;
    std::unique_ptr<LevelDescriptions> levelDescriptions_;
    std::unique_ptr<AnalysisLink, AnalysisLinkDeleter> analysisLink_;
    AnalysisWindow* analysis_ = nullptr; // a child window, made at the first "Анализ"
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
