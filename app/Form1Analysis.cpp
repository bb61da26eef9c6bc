// The main window's side of the analysis window: the "Анализ" button, and the link that lends the
// window the list and keeps it in step with the list's commands.
#include "analysis/AnalysisWindow.h"
#include "app/AnalysisLink.h"
#include "app/Form1.h"
#include "app/ListCommands.h"
#include "filter/LevelDescriptions.h"
#include "passes/PassRecords.h"
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "platform/Twips.h"

#include <QPushButton>
#include <QSettings>

namespace vantrel {

// The commands, button, window and services are held by reference, so all four must outlive the
// link. From here on the link is driven by the commands' signals.
AnalysisLink::AnalysisLink(ListCommands& commands, QPushButton& button, QWidget& window,
                           Form1Services& services)
    : commands_(commands), button_(button), window_(window), services_(services)
{
    connect(&commands_, &ListCommands::BusyChanged, this, &AnalysisLink::busyChanged);
    connect(&commands_, &ListCommands::ListChanged, this, &AnalysisLink::listChanged);
    connect(&commands_, &ListCommands::Reordered, this, &AnalysisLink::reordered);
    connect(&commands_, &ListCommands::SelectionChanged, this, &AnalysisLink::selectionChanged);
}

AnalysisLink::~AnalysisLink()
{
    // Deleted here because the analysis window reads through this link and must not outlast it.
    // When none was ever opened, the pointer is null and the delete does nothing.
    delete analysis_;
    analysis_ = nullptr;
}

void AnalysisLink::Open()
{
    if (commands_.Running())
        return;
    // The window is built on the first opening and reused afterwards. One still visible has
    // followed the signals, so it is only brought to the front. The dialog is lent as a plain
    // pointer and stays owned by services_.
    if (!analysis_) {
        AnalysisWindowServices services;
        services.settings = services_.analysisSettings;
        services.dialog = services_.dialog.get();
        services.showWarning = services_.showWarning;
        analysis_ = new AnalysisWindow(*this, std::move(services), &window_);
    } else if (analysis_->isHidden()) {
        // A closed window did not follow the list; it catches up as it opens.
        analysis_->SourceChanged();
    }
    analysis_->show();
    analysis_->raise();
    analysis_->activateWindow();
}

void AnalysisLink::busyChanged(bool running)
{
    // The button is there once a load enabled the filter step, and waits while a command runs.
    button_.setEnabled(!running && commands_.FilterAvailable());
    // Told even while hidden, unlike the handlers below: Open() catches up on the list but does
    // not pass on the busy state.
    if (analysis_)
        analysis_->SetBusy(running);
}

void AnalysisLink::listChanged()
{
    // A closed window catches up when it is opened again.
    if (analysis_ && analysis_->isVisible())
        analysis_->SourceChanged();
}

void AnalysisLink::reordered()
{
    if (analysis_ && analysis_->isVisible())
        analysis_->SourceReordered();
}

void AnalysisLink::selectionChanged()
{
    // The window's own choice, and the selection a load sets, are not sent back to it.
    if (selecting_ || commands_.Running())
        return;
    if (analysis_ && analysis_->isVisible())
        analysis_->SourceSelectionChanged();
}

std::shared_ptr<const PassColumns> AnalysisLink::Records() const
{
    return commands_.Records();
}

std::vector<std::uint32_t> AnalysisLink::ListedRecords() const
{
    return commands_.List().Store().RowOrigins();
}

std::optional<std::uint32_t> AnalysisLink::SelectedRecord() const
{
    // Rows count from 1 and move with each sort or filter, while a record's number is its place in
    // the loaded records; RowOrigin leads from row to record.
    const std::optional<int> row = commands_.List().SelectedItem();
    if (!row)
        return std::nullopt;
    return commands_.List().Store().RowOrigin(*row);
}

void AnalysisLink::SelectRecord(std::uint32_t record)
{
    if (commands_.Running())
        return;
    const PassList& list = commands_.List().Store();
    // Searches row by row for the record. If a sort put record 7 in row 2, the loop stops at 2 and
    // selects it; a record filtered out of the list leaves the selection as it was.
    for (int row = 1; row <= list.Count(); ++row) {
        if (list.RowOrigin(row) == record) {
            selectRow(row);
            return;
        }
    }
}

void AnalysisLink::ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                                        const QString& description)
{
    // keepRecord needs one entry per loaded record, not per listed row: with 5 loaded and 2 listed
    // it must hold 5, and any other size is ignored without a message.
    commands_.ApplyFilterToRecords(keepRecord, description);
}

int AnalysisLink::RowCount() const
{
    return commands_.List().Store().Count();
}

QString AnalysisLink::DecimalSeparator() const
{
    return commands_.DecimalSeparator();
}

bool AnalysisLink::Busy() const
{
    return commands_.Running();
}

void AnalysisLink::selectRow(int row)
{
    // SelectRow emits SelectionChanged before it returns, so the flag must be up around the call
    // for selectionChanged() to skip the echo.
    selecting_ = true;
    commands_.SelectRow(row);
    selecting_ = false;
}

void AnalysisLink::SaveSelectedRow()
{
    // No record is passed, so a caller that wants another pass saved selects it first.
    commands_.SaveSelectedRow();
}


QStringList AnalysisLink::LevelLines() const
{
    return commands_.Levels().Lines();
}

QString AnalysisLink::ReportPath() const
{
    return commands_.Loaded().path;
}

bool AnalysisLink::ReportIsExport() const
{
    return commands_.Loaded().kind == LoadedReport::XmlExport;
}

AnalysisSource& Form1::AnalysisBridge()
{
    return *analysisLink_;
}

void Form1::buildAnalysisControls()
{
    Command5 = new QPushButton(QStringLiteral("Анализ"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setGeometry(TwipsToPixels(5880), TwipsToPixels(6960), TwipsToPixels(2040),
                          TwipsToPixels(375));
    Command5->setToolTip(QStringLiteral("Анализ проходов: входные параметры столбцами, условия, "
                                        "статистика, экспорт"));
    // Stays disabled until a command ends with the filter step available, when busyChanged()
    // enables it.
    Command5->setEnabled(false);
    // undo must already be built, since the tab order links two existing widgets.
    setTabOrder(undo, Command5);
}

void Form1::Command5_Click()
{
    analysisLink_->Open();
}

} // namespace vantrel
