#pragma once

#include "app/Form1Services.h"
#include "report/ReportLoad.h"

#include <QList>
#include <QObject>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vantrel {

class FilterLevel;
class LevelDescriptions;
class LevelRecords;
class ListView;
class PassRecords;
class uSc_ListView_Xtended_Sort;

// The widgets of the main window the commands work on or show their dialogs over.
struct ListCommandsParts {
    QWidget& window;                        // the dialogs' parent
    ListView& list;                         // the pass list
    QFrame& waitPanel;                      // shown while a filter level is restored
    QLabel& levelLabel;                     // the filter level, hidden
    QPushButton& stepBackButton;            // enabled above level 0
    QPixmap icon;                           // the About box's picture
    std::function<QString()> parameterText; // the parameter box's text, as it is saved
    std::function<bool()> parameterSavable; // whether the box holds something to save
};

// The pass list's commands: load, filter step, step back, sort, save, the About box and the
// analysis window's filter step. One guard, "a command is running", holds off every command
// while one runs that lets events run; the About box and the save are refused then too. The
// commands tell what they did through signals, which the window and the analysis bridge follow.
class ListCommands final : public QObject {
    Q_OBJECT
public:
    ListCommands(ListCommandsParts parts, Form1Services& services);
    ~ListCommands() override;
    ListCommands(const ListCommands&) = delete;
    ListCommands& operator=(const ListCommands&) = delete;

    // Each command does nothing while another runs.
    void Load();
    // Loads the file as Load() does once its dialog returned the path. Refused (false) while a
    // command runs; a path that is no file is told to the user and changes nothing.
    bool OpenReport(const QString& path);
    void Save();
    void FilterStep();
    void About();
    void StepBack();
    void Sort(int column);
    // The row the user clicked: announced as a selection change.
    void RowClicked();
    // Selects the row, shows it and announces the selection; nothing out of range.
    void SelectRow(int row);
    // The save for the analysis window: tells the user when the box holds nothing to save.
    void SaveSelectedRow();
    // One filter step keeping exactly the rows whose keep[row - 1] is true (one entry per row);
    // description tells what the step kept. keepRecord: by record of Records() instead.
    void ApplyFilter(const std::vector<bool>& keep, const QString& description);
    void ApplyFilterToRecords(const std::vector<bool>& keepRecord, const QString& description);
    // The window closes: a load running stops at its next events; with none running the list
    // and the records go at once, the window answering while their memory is given back.
    void Closing();

    bool Running() const { return commandRunning_; }
    // Whether a load enabled the filter step (and with it the analysis window).
    bool FilterAvailable() const { return filterAvailable_; }
    const ListView& List() const { return *ListView1; }
    const std::shared_ptr<const PassRecords>& Records() const { return loadedReport_.records; }
    const LoadedReport& Loaded() const { return loadedReport_; }
    const uSc_ListView_Xtended_Sort* Sorter() const { return sorter_.get(); }
    const LevelDescriptions& Levels() const { return *levelDescriptions_; }
    QString DecimalSeparator() const { return decimalSeparator(); }

signals:
    // A command that lets events run starts (true) or has ended (false).
    void BusyChanged(bool running);
    // The rows changed (a load, a filter step, a step back), told once the command is over.
    void ListChanged();
    // The rows were sorted: the same rows in another order.
    void Reordered();
    // Another row is selected, or the selected row's parameters are to be shown again.
    void SelectionChanged();
    void CaptionChanged(const QString& caption);
    void ProgressChanged(qsizetype maximum, qsizetype value);
    // A load enabled the filter step.
    void FilterEnabled();

private:
    class ReportHost;
    // Holds off every other command while one runs that lets events run.
    class CommandScope {
    public:
        // The list's first events come an interval into the command.
        explicit CommandScope(ListCommands& commands);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        ListCommands& commands_;
    };
    // Keeps the list's records as a filter step leaves its level, for the step back: made before
    // the step, it hands them over as it goes when the level went up.
    class LevelKeeping {
    public:
        explicit LevelKeeping(ListCommands& form);
        ~LevelKeeping();
        LevelKeeping(const LevelKeeping&) = delete;
        LevelKeeping& operator=(const LevelKeeping&) = delete;
        // The digest of the snapshot the step wrote (FilterStepOutcome::snapshotDigest).
        void Written(std::optional<quint64> digest) { digest_ = digest; }

    private:
        ListCommands& form_;
        std::optional<qint64> level_;
        std::vector<std::uint32_t> origins_;
        std::optional<quint64> digest_;
    };

    // After a command that changed the rows: the descriptions keep to the level in force, then
    // the change is told.
    void listChanged();
    void describeLevel(const QString& description);
    void sortByPassNumber();
    // Tells the sorter whether empty figures sort lowest: they do in an XML export.
    void sortEmptyFiguresLowest();
    bool letEventsRun();
    QString vbGetLocaleInfo(qint32 lcInfoType) const;
    // The locale query for the decimal separator (LOCALE_SDECIMAL).
    static constexpr qint32 LocaleDecimalSeparator = 14;
    QString decimalSeparator() const { return vbGetLocaleInfo(LocaleDecimalSeparator); }

    ListCommandsParts parts_;
    Form1Services& services_;
    ListView* const ListView1;
    std::unique_ptr<uSc_ListView_Xtended_Sort> sorter_;
    std::unique_ptr<FilterLevel> filterLevel_;
    QList<QPixmap> imglstListImages;
    // The records each filter level's list showed, for the steps back.
    std::unique_ptr<LevelRecords> levelRecords_;
    std::unique_ptr<LevelDescriptions> levelDescriptions_;
    // What the last load read; its kind decides the form of a saved .set file.
    LoadedReport loadedReport_;
    bool commandRunning_ = false;
    bool closing_ = false;
    bool filterAvailable_ = false;
};

} // namespace vantrel
