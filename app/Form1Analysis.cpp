// The main window's side of the analysis window: the "Анализ" button, the source the window reads
// the list through, and the calls that keep the window and the level descriptions in step.
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "filter/FilterLevel.h"
#include "filter/FilterStep.h"
#include "filter/LevelDescriptions.h"
#include "passes/PassRecords.h"
#include "passes/PassTable.h"
#include "platform/ListView.h"
#include "platform/Twips.h"

#include <QPushButton>
#include <QSettings>

namespace vantrel {

// What the analysis window borrows of the main window.
class Form1::AnalysisLink final : public AnalysisSource {
public:
    explicit AnalysisLink(Form1& form) : form_(form) {}
    // The analysis window reads through the link: it goes first, while the list still stands.
    ~AnalysisLink() override
    {
        delete form_.analysis_;
        form_.analysis_ = nullptr;
    }
    AnalysisLink(const AnalysisLink&) = delete;
    AnalysisLink& operator=(const AnalysisLink&) = delete;

    SourceRows Rows() const override
    {
        const PassList& list = form_.ListView1->Store();
        SourceRows rows;
        const std::shared_ptr<const PassRecords> records = form_.Records();
        if (!records)
            return rows;
        const int count = list.Count();
        const std::vector<std::uint32_t> origins = list.RowOrigins();
        // Texts made on demand (an export's) are taken one at a time as the inputs are read,
        // found by the row's pass text: only while no two rows share one, else each row's own
        // text is given.
        const bool made = records->ParametersMade() && passTextsNameRecords(*records, origins);
        if (made) {
            rows.parameterTextOf = [records](const QString& pass) {
                const std::optional<std::size_t> record = records->FirstRecordOfPass(pass);
                return record ? records->ParameterText(*record) : QString();
            };
            rows.parameterSerial = serialOf(records);
        }
        rows.pass.reserve(std::size_t(count));
        if (!made)
            rows.parameters.reserve(std::size_t(count));
        for (auto& figure : rows.figures)
            figure.reserve(std::size_t(count));
        for (int i = 1; i <= count; ++i) {
            rows.pass.push_back(list.Text(i));
            for (int k = 1; k <= 6; ++k)
                rows.figures[std::size_t(k - 1)].push_back(list.SubItems(i, k));
            if (!made)
                rows.parameters.push_back(records->ParameterText(origins[std::size_t(i - 1)]));
        }
        const std::vector<PassColumns::FurtherFigure>& further = records->FurtherFigures();
        for (std::size_t f = 0; f < further.size(); ++f) {
            SourceRows::Figure figure;
            figure.name = further[f].name;
            figure.texts.reserve(origins.size());
            for (const std::uint32_t record : origins)
                figure.texts.push_back(records->FurtherFigureText(f, record));
            rows.further.push_back(std::move(figure));
        }
        return rows;
    }

    std::shared_ptr<const PassColumns> Records() const override { return form_.Records(); }
    std::vector<std::uint32_t> ListedRecords() const override
    {
        return form_.ListView1->Store().RowOrigins();
    }
    std::optional<std::uint32_t> SelectedRecord() const override
    {
        const std::optional<int> row = form_.ListView1->SelectedItem();
        if (!row)
            return std::nullopt;
        return form_.ListView1->Store().RowOrigin(*row);
    }
    void SelectRecord(std::uint32_t record) override
    {
        if (form_.commandRunning_)
            return;
        const PassList& list = form_.ListView1->Store();
        for (int row = 1; row <= list.Count(); ++row) {
            if (list.RowOrigin(row) == record) {
                SelectRow(row);
                return;
            }
        }
    }
    void ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                              const QString& description) override
    {
        const std::shared_ptr<const PassRecords> records = form_.Records();
        if (form_.commandRunning_ || !records || keepRecord.size() != records->RecordCount())
            return;
        const PassList& list = form_.ListView1->Store();
        std::vector<bool> keep(std::size_t(list.Count()));
        for (int row = 1; row <= list.Count(); ++row)
            keep[std::size_t(row - 1)] = keepRecord[list.RowOrigin(row)];
        ApplyFilter(keep, description);
    }
    int RowCount() const override { return form_.ListView1->Store().Count(); }
    QString DecimalSeparator() const override { return form_.decimalSeparator(); }
    bool Busy() const override { return form_.commandRunning_; }
    std::optional<int> SelectedRow() const override { return form_.ListView1->SelectedItem(); }
    void SelectRow(int row) override
    {
        if (form_.commandRunning_ || row < 1 || row > form_.ListView1->Store().Count())
            return;
        form_.ListView1->SetSelected(row);
        form_.showSelectedRowParameters();
    }
    void SaveSelectedRow() override
    {
        if (form_.commandRunning_)
            return;
        if (!form_.Command2->isEnabled()) {
            form_.services_.showWarning(
                QStringLiteral("У этого прохода нет параметров: сохранять в .set нечего."));
            return;
        }
        form_.Command2_Click();
    }
    void ApplyFilter(const std::vector<bool>& keep, const QString& description) override
    {
        if (form_.commandRunning_ || int(keep.size()) != form_.ListView1->Store().Count())
            return;
        FilterStepOutcome outcome;
        {
            const CommandScope scope(form_);
            LevelKeeping keeping(form_);
            outcome = FilterStepKeeping(form_.ListView1->Store(), *form_.filterLevel_,
                                        form_.services_.programFolder, form_.decimalSeparator(),
                                        [&keep](int row) { return keep[std::size_t(row - 1)]; });
            keeping.Written(outcome.snapshotDigest);
            form_.parameterBoxFollowsList();
            if (outcome.taken)
                form_.describeLevel(description);
        }
        // Once the command is over: within it the window would be taken as busy.
        form_.analysisFollow();
        if (!outcome.problem.isEmpty())
            form_.services_.showWarning(outcome.problem);
    }
    QStringList LevelLines() const override { return form_.levelDescriptions_->Lines(); }
    QString ReportPath() const override { return form_.loadedReport_.path; }
    bool ReportIsExport() const override
    {
        return form_.loadedReport_.kind == LoadedReport::XmlExport;
    }

private:
    bool passTextsNameRecords(const PassRecords& records,
                              const std::vector<std::uint32_t>& origins) const
    {
        for (const std::uint32_t record : origins) {
            if (records.FirstRecordOfPass(records.TextView(record, FirstPassTextColumn)) != record)
                return false;
        }
        return true;
    }

    // A number of its own for each load's records: the link keeps a weak pointer to the last,
    // so a new object is never taken for it.
    quint64 serialOf(const std::shared_ptr<const PassRecords>& records) const
    {
        if (lastRecords_.owner_before(records) || records.owner_before(lastRecords_) ||
            lastSerial_ == 0) {
            lastRecords_ = records;
            ++lastSerial_;
        }
        return lastSerial_;
    }

    Form1& form_;
    mutable std::weak_ptr<const PassRecords> lastRecords_;
    mutable quint64 lastSerial_ = 0;
};

void Form1::AnalysisLinkDeleter::operator()(AnalysisLink* link) const
{
    delete link;
}

AnalysisSource& Form1::AnalysisBridge()
{
    return *analysisLink_;
}

void Form1::buildAnalysisControls()
{
    levelDescriptions_ = std::make_unique<LevelDescriptions>();
    analysisLink_.reset(new AnalysisLink(*this));
    Command5 = new QPushButton(QStringLiteral("Анализ"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setGeometry(TwipsToPixels(5880), TwipsToPixels(6960), TwipsToPixels(2040),
                          TwipsToPixels(375));
    Command5->setToolTip(QStringLiteral("Анализ проходов: входные параметры столбцами, условия, "
                                        "статистика, экспорт"));
    Command5->setEnabled(false);
    setTabOrder(undo, Command5);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
}

void Form1::Command5_Click()
{
    if (commandRunning_)
        return;
    if (!analysis_) {
        AnalysisWindowServices services;
        services.settings = services_.analysisSettings;
        services.dialog = services_.dialog.get();
        services.showWarning = services_.showWarning;
        analysis_ = new AnalysisWindow(*analysisLink_, std::move(services), this);
    } else if (analysis_->isHidden()) {
        // A closed window did not follow the list; it catches up as it opens.
        analysis_->SourceChanged();
    }
    analysis_->show();
    analysis_->raise();
    analysis_->activateWindow();
}

void Form1::analysisBusy()
{
    Command5->setEnabled(false);
    if (analysis_)
        analysis_->SetBusy(true);
}

void Form1::analysisFollow()
{
    if (commandRunning_)
        return;
    levelDescriptions_->KeepLevels(filterLevel_->Level(decimalSeparator()).value_or(0));
    Command5->setEnabled(Command3->isEnabled());
    if (analysis_) {
        analysis_->SetBusy(false);
        // A closed window catches up when it is opened again.
        if (analysis_->isVisible())
            analysis_->SourceChanged();
    }
}

void Form1::analysisReordered()
{
    if (analysis_ && analysis_->isVisible())
        analysis_->SourceReordered();
}

void Form1::analysisSelectionFollow()
{
    if (analysis_ && analysis_->isVisible())
        analysis_->SourceSelectionChanged();
}

void Form1::describeLevel(const QString& description)
{
    levelDescriptions_->SetLevel(filterLevel_->Level(decimalSeparator()).value_or(0), description);
}

} // namespace vantrel
