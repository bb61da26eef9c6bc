#include "app/ListCommands.h"

#include "about/Form3.h"
#include "setfile/SetFile.h"
#include "filter/FilterLevel.h"
#include "filter/FilterReset.h"
#include "filter/FilterStep.h"
#include "filter/Form2.h"
#include "filter/LevelDescriptions.h"
#include "filter/LevelRecords.h"
#include "filter/StepBack.h"
#include "passes/PassRecords.h"
#include "passes/PassTable.h"
#include "platform/WaitAnswering.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"
#include "sort/HeaderArrows.h"
#include "sort/uSc_ListView_Xtended_Sort.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <optional>
#include <vector>

namespace vantrel {

namespace {

// A wait for another thread counts as this many rows of the list's work between two looks at
// its event clock.
constexpr std::size_t WaitCountsAsRows = 1024;

// Whether every row's pass number reads, as the sorter's number keys read it, as a whole number
// from 0 to 2^20 and no two rows have the same: then every row gets its key and the keys are
// all different.
bool PassNumbersWholeAndDistinct(const PassList& list, const QString& decimalSeparator)
{
    if (decimalSeparator.size() > 1)
        return false; // such keys are texts, built another way
    constexpr double limit = double(1 << 20);
    std::vector<bool> seen(std::size_t(limit), false);
    for (int row = 1; row <= list.Count(); ++row) {
        const std::optional<double> value = list.Number(row, 1, decimalSeparator);
        if (!value || !(*value >= 0 && *value < limit) || *value != std::floor(*value))
            return false;
        const auto place = std::size_t(*value);
        if (seen[place])
            return false;
        seen[place] = true;
    }
    return true;
}

QString UserSeparatorIfUnset(const DecimalSeparatorSource& source)
{
    return source ? source() : UserDecimalSeparator();
}

} // namespace

// What the report load borrows of the commands and, through their signals, of the window.
class ListCommands::ReportHost final : public ReportLoadHost {
public:
    explicit ReportHost(ListCommands& form) : form_(form) {}

    QString DecimalSeparator() override { return form_.decimalSeparator(); }
    void ResetFilter() override
    {
        ResetFilterLevels(*form_.filterLevel_, form_.services_.programFolder,
                          form_.decimalSeparator());
        form_.levelRecords_->Clear();
    }
    void SetCaption(const QString& caption) override { emit form_.CaptionChanged(caption); }
    void SetProgress(qsizetype maximum, qsizetype value) override
    {
        emit form_.ProgressChanged(maximum, value);
    }
    bool LetEventsRun() override { return form_.letEventsRun(); }
    void SortByPassNumber() override { form_.sortByPassNumber(); }
    void ShowSelectedRowParameters() override { emit form_.SelectionChanged(); }
    void EnableFilterCommand() override
    {
        form_.filterAvailable_ = true;
        emit form_.FilterEnabled();
    }
    void ReportLoaded(const LoadedReport& report) override
    {
        form_.loadedReport_ = report;
        form_.sortEmptyFiguresLowest();
    }
    void ShowLoadProblem(const QString& message) override { form_.services_.showWarning(message); }
    void ShowList(bool shown) override
    {
        // Showing a list of millions of rows lays out every row, and the first paint follows:
        // the window answers just before, so that this is all it does without events.
        if (shown)
            form_.letEventsRun();
        form_.ListView1->SetVisible(shown);
    }
    void FocusList() override { form_.ListView1->SetFocus(); }

private:
    ListCommands& form_;
};

ListCommands::CommandScope::CommandScope(ListCommands& commands) : commands_(commands)
{
    commands_.commandRunning_ = true;
    emit commands_.BusyChanged(true);
    commands_.ListView1->Store().RestartEventInterval();
}

ListCommands::CommandScope::~CommandScope()
{
    commands_.commandRunning_ = false;
    emit commands_.BusyChanged(false);
}

ListCommands::ListCommands(ListCommandsParts parts, Form1Services& services)
    : parts_(std::move(parts)), services_(services), ListView1(&parts_.list),
      filterLevel_(std::make_unique<FilterLevel>(parts_.levelLabel, parts_.stepBackButton)),
      levelRecords_(std::make_unique<LevelRecords>()),
      levelDescriptions_(std::make_unique<LevelDescriptions>())
{
    AddPassColumns(ListView1->Store());
    AddSortKeyColumn(ListView1->Store());

    imglstListImages = HeaderArrowImages();
    ListView1->SetColumnHeaderIcons(imglstListImages);
    sorter_ = std::make_unique<uSc_ListView_Xtended_Sort>([this] { return decimalSeparator(); });
    sorter_->SetUp(ListView1->Store());
    // Long operations of the list on many rows let the window answer meanwhile; every command
    // that could change the list waits while one runs (CommandScope).
    ListView1->Store().SetEventPump([this] {
        if (commandRunning_)
            letEventsRun();
    });
}

ListCommands::~ListCommands() = default;

QString ListCommands::vbGetLocaleInfo(qint32 lcInfoType) const
{
    if (lcInfoType != LocaleDecimalSeparator)
        return {};
    return UserSeparatorIfUnset(services_.decimalSeparator).left(1);
}

void ListCommands::Load()
{
    if (commandRunning_)
        return;
    {
        const CommandScope scope(*this);
        ReportHost host(*this);
        LoadReport(*services_.dialog, ListView1->Store(), *ListView1, host);
    }
    listChanged();
}

bool ListCommands::OpenReport(const QString& path)
{
    if (commandRunning_)
        return false;
    if (!QFileInfo(path).isFile()) {
        services_.showWarning(
            QStringLiteral("Не удалось открыть отчет:\n%1\n\nТакого файла нет.").arg(path));
        return false;
    }
    {
        const CommandScope scope(*this);
        ReportHost host(*this);
        LoadReportFile(path, ListView1->Store(), *ListView1, host);
    }
    listChanged();
    return true;
}

void ListCommands::Save()
{
    if (commandRunning_)
        return;
    const SaveOutcome outcome = SaveSettings(
        *services_.dialog, ListView1->Store(), *ListView1, parts_.parameterText(), decimalSeparator(),
        loadedReport_.kind == LoadedReport::XmlExport ? SetFileForm::Utf16 : SetFileForm::Cp1251);
    if (outcome.kind == SaveOutcome::Failed) {
        services_.showWarning(QStringLiteral("Не удалось записать файл настроек\n%1\n\n%2")
                                  .arg(outcome.path, outcome.error));
    }
}

void ListCommands::SaveSelectedRow()
{
    if (commandRunning_)
        return;
    if (!parts_.parameterSavable()) {
        services_.showWarning(
            QStringLiteral("У этого прохода нет параметров: сохранять в .set нечего."));
        return;
    }
    Save();
}

void ListCommands::FilterStep()
{
    if (commandRunning_)
        return;
    bool stepped = false;
    QString problem;
    Form2 dialog(
        &parts_.window,
        [this, &stepped, &problem](int columnChoice, int comparison, const QString& threshold) {
            const CommandScope scope(*this);
            LevelKeeping keeping(*this);
            const FilterStepOutcome outcome =
                vantrel::FilterStep(ListView1->Store(), *filterLevel_, services_.programFolder,
                                    decimalSeparator(), columnChoice, comparison, threshold);
            keeping.Written(outcome.snapshotDigest);
            stepped = outcome.taken;
            problem = outcome.problem;
            if (stepped)
                describeLevel(
                    LevelDescriptions::OfFilterDialog(columnChoice, comparison, threshold));
        },
        decimalSeparator());
    dialog.exec();
    if (stepped)
        listChanged();
    // Told once the dialog is gone, over the list it speaks of.
    if (!problem.isEmpty())
        services_.showWarning(problem);
}

void ListCommands::About()
{
    // Its modal box would hold a running load until it closed.
    if (commandRunning_)
        return;
    Form3 dialog(&parts_.window, parts_.icon, services_.clock, services_.openUrl);
    dialog.exec();
}

void ListCommands::StepBack()
{
    if (commandRunning_)
        return;
    std::optional<QString> problem;
    {
        const CommandScope scope(*this);
        const std::optional<qint64> before = filterLevel_->Level(decimalSeparator());
        quint64 digest = 0;
        problem = vantrel::StepBack(
            ListView1->Store(), [this](bool shown) { ListView1->SetVisible(shown); }, *filterLevel_,
            parts_.waitPanel, services_.programFolder,
            decimalSeparator(), [this] { letEventsRun(); }, &digest);
        const std::optional<qint64> after = filterLevel_->Level(decimalSeparator());
        if (!problem && before && after && *after < *before) {
            loadedReport_.records =
                levelRecords_->Restore(*after, ListView1->Store(), loadedReport_.records, digest);
        }
    }
    listChanged();
    if (problem)
        services_.showWarning(*problem);
}

void ListCommands::Sort(int column)
{
    if (commandRunning_)
        return;
    {
        const CommandScope scope(*this);
        const qint32 kind = SortKindOfTag(ListView1->Store().ColumnTag(column));
        if (!sorter_) {
            sorter_ =
                std::make_unique<uSc_ListView_Xtended_Sort>([this] { return decimalSeparator(); });
            sorter_->SetUp(ListView1->Store());
            sortEmptyFiguresLowest();
        }
        // A key that cannot be built leaves the list as it was; the user can go on.
        (void)sorter_->Sort(true, static_cast<qint16>(column), kind);
    }
    emit Reordered();
}

void ListCommands::RowClicked()
{
    emit SelectionChanged();
}

void ListCommands::SelectRow(int row)
{
    if (commandRunning_ || row < 1 || row > ListView1->Store().Count())
        return;
    ListView1->SetSelected(row);
    emit SelectionChanged();
}

void ListCommands::ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                                        const QString& description)
{
    const std::shared_ptr<const PassRecords> records = Records();
    if (commandRunning_ || !records || keepRecord.size() != records->RecordCount())
        return;
    const PassList& list = ListView1->Store();
    std::vector<bool> keep(std::size_t(list.Count()));
    for (int row = 1; row <= list.Count(); ++row)
        keep[std::size_t(row - 1)] = keepRecord[list.RowOrigin(row)];
    ApplyFilter(keep, description);
}

void ListCommands::ApplyFilter(const std::vector<bool>& keep, const QString& description)
{
    if (commandRunning_ || int(keep.size()) != ListView1->Store().Count())
        return;
    FilterStepOutcome outcome;
    {
        const CommandScope scope(*this);
        LevelKeeping keeping(*this);
        outcome = FilterStepKeeping(ListView1->Store(), *filterLevel_, services_.programFolder,
                                    decimalSeparator(),
                                    [&keep](int row) { return keep[std::size_t(row - 1)]; });
        keeping.Written(outcome.snapshotDigest);
        if (outcome.taken)
            describeLevel(description);
    }
    // Once the command is over: within it the views would take the list as busy.
    listChanged();
    if (!outcome.problem.isEmpty())
        services_.showWarning(outcome.problem);
}

void ListCommands::Closing()
{
    // Closing is never refused, also in the middle of a load: the load sees closing_ and stops.
    // A sort or filter step that lets events run finishes first; the list is not pulled from
    // under it.
    if (!commandRunning_) {
        // Giving back the memory of millions of rows takes a few hundred milliseconds, spent on
        // threads while the window answers; no command starts meanwhile.
        const CommandScope scope(*this);
        ListView1->Store().Clear();
        ReleaseAnswering(std::move(loadedReport_.records),
                         [this] { ListView1->Store().LetEventsRunIfDue(WaitCountsAsRows); });
    }
    closing_ = true;
}

void ListCommands::listChanged()
{
    levelDescriptions_->KeepLevels(filterLevel_->Level(decimalSeparator()).value_or(0));
    emit ListChanged();
}

void ListCommands::describeLevel(const QString& description)
{
    levelDescriptions_->SetLevel(filterLevel_->Level(decimalSeparator()).value_or(0), description);
}

ListCommands::LevelKeeping::LevelKeeping(ListCommands& form)
    : form_(form), level_(form.filterLevel_->Level(form.decimalSeparator())),
      origins_(form.ListView1->Store().RowOrigins())
{
}

ListCommands::LevelKeeping::~LevelKeeping()
{
    const std::optional<qint64> now = form_.filterLevel_->Level(form_.decimalSeparator());
    if (level_ && now && *now > *level_)
        form_.levelRecords_->Keep(*level_, std::move(origins_), digest_);
}

void ListCommands::sortByPassNumber()
{
    // By profit, then by pass number; a figure that cannot be read ends the first call, and the
    // second still orders by pass number. When every pass number is a whole number of its own,
    // the second sort's order and keys do not depend on the first at all: the first is left
    // out, and the sorter forgets its column as the first would have made it.
    // A first call that fails leaves the sorter's column as it was, so it is forgotten then too.
    if (PassNumbersWholeAndDistinct(ListView1->Store(), decimalSeparator()) ||
        !sorter_->Sort(true, 2, PassColumnSortType))
        sorter_->ForgetSortColumn();
    (void)sorter_->Sort(true, 1, PassColumnSortType);
}

void ListCommands::sortEmptyFiguresLowest()
{
    // The terminal's export leaves a figure empty where a pass has none; its columns still sort.
    if (sorter_)
        sorter_->SetEmptyNumbersLowest(loadedReport_.kind == LoadedReport::XmlExport);
}

bool ListCommands::letEventsRun()
{
    QCoreApplication::processEvents();
    return !closing_;
}

} // namespace vantrel
