// The main window's side of the analysis window: the "Анализ" button, the source the window reads
// the list through, and the calls that keep the window and the level descriptions in step.
#include "analysis/AnalysisWindow.h"
#include "analysis/RowsAsPassColumns.h"
#include "app/Form1.h"
#include "filter/FilterLevel.h"
#include "filter/FilterStep.h"
#include "filter/LevelDescriptions.h"
#include "passes/PassTable.h"
#include "platform/ListView.h"
#include "report/ExportFigureColumns.h"
#include "report/SpreadsheetExport.h"

#include <QHash>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <numeric>

namespace vantrel {

namespace {

constexpr int Px(int twips)
{
    return twips / 15;
}

} // namespace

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
        const ListView& list = *form_.ListView1;
        const QString separator = form_.decimalSeparator();
        SourceRows rows;
        const int count = list.Count();
        // Texts made on demand (an export's) are taken one at a time as the inputs are read.
        const PassParameters& parameters = form_.passParameters_;
        const bool made = parameters.Source() != nullptr;
        if (made) {
            rows.parameterTextOf = [&parameters, separator](const QString& pass) {
                return parameters.LookUp(pass, separator);
            };
            rows.parameterSerial = serialOf(parameters.Source());
        }
        rows.pass.reserve(std::size_t(count));
        if (!made)
            rows.parameters.reserve(std::size_t(count));
        for (auto& figure : rows.figures)
            figure.reserve(std::size_t(count));
        for (int i = 1; i <= count; ++i) {
            const QString pass = list.Text(i);
            rows.pass.push_back(pass);
            for (int k = 1; k <= 6; ++k)
                rows.figures[std::size_t(k - 1)].push_back(list.SubItems(i, k));
            if (!made)
                rows.parameters.push_back(parameters.LookUp(pass, separator));
        }
        addExportFigures(rows);
        return rows;
    }

    // An XML export has more figures than the list shows, and a forward file its own: each
    // becomes a column, found for a row through its pass number.
    void addExportFigures(SourceRows& rows) const
    {
        const LoadedReport& loaded = form_.loadedReport_;
        if (loaded.kind != LoadedReport::XmlExport || !loaded.table)
            return;
        const SpreadsheetExport& table = *loaded.table;
        std::vector<std::optional<qsizetype>> passOf;
        passOf.reserve(rows.pass.size());
        for (const QString& text : rows.pass) {
            bool ok = false;
            const qint64 number = text.trimmed().toLongLong(&ok);
            passOf.push_back(ok ? table.IndexOfPass(number) : std::nullopt);
        }
        for (const ExportFigureColumn& further :
             FurtherExportFigures(table, loaded.forward.get())) {
            SourceRows::Figure figure;
            figure.name = further.name;
            figure.texts.reserve(passOf.size());
            for (const std::optional<qsizetype>& index : passOf)
                figure.texts.push_back(index ? further.text(*index) : QString());
            rows.further.push_back(std::move(figure));
        }
    }
    // Stopgap until the pass store lends its records: the records are the list's rows as they
    // stood when first asked after a load, and a row of the list is found among them by its
    // texts. Rows the records do not hold mean another load: the records are made again.
    std::shared_ptr<const PassColumns> Records() const override
    {
        follow();
        return records_;
    }
    std::vector<std::uint32_t> ListedRecords() const override
    {
        follow();
        return listed_;
    }
    std::optional<std::uint32_t> SelectedRecord() const override
    {
        follow();
        const std::optional<int> row = form_.ListView1->SelectedItem();
        if (!row || *row < 1 || std::size_t(*row) > listed_.size())
            return std::nullopt;
        return listed_[std::size_t(*row - 1)];
    }
    void SelectRecord(std::uint32_t record) override
    {
        follow();
        const auto at = std::find(listed_.begin(), listed_.end(), record);
        if (at != listed_.end())
            SelectRow(int(at - listed_.begin()) + 1);
    }
    void ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                              const QString& description) override
    {
        follow();
        std::vector<bool> keep(listed_.size());
        for (std::size_t i = 0; i < listed_.size(); ++i)
            keep[i] = listed_[i] < keepRecord.size() && keepRecord[listed_[i]];
        ApplyFilter(keep, description);
        listedDue_ = true;
    }
    // The list changed or was sorted: the rows are found among the records again when asked.
    void ListChanged() { listedDue_ = true; }

    int RowCount() const override { return form_.ListView1->Count(); }
    QString DecimalSeparator() const override { return form_.decimalSeparator(); }
    bool Busy() const override { return form_.commandRunning_; }
    std::optional<int> SelectedRow() const override { return form_.ListView1->SelectedItem(); }
    void SelectRow(int row) override
    {
        if (form_.commandRunning_ || row < 1 || row > form_.ListView1->Count())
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
        if (form_.commandRunning_ || int(keep.size()) != form_.ListView1->Count())
            return;
        FilterStepOutcome outcome;
        {
            const CommandScope scope(form_);
            outcome = FilterStepKeeping(*form_.ListView1, *form_.filterLevel_,
                                        form_.services_.programFolder, form_.decimalSeparator(),
                                        [&keep](int row) { return keep[std::size_t(row - 1)]; });
            form_.parameterBoxFollowsList();
            if (outcome.taken)
                form_.describeLevel(description);
            form_.analysisFollow();
        }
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
    static QString keyOf(const SourceRows& rows, std::size_t r)
    {
        QString key = rows.pass[r];
        for (const auto& figure : rows.figures)
            key += QChar(0x1f) + figure[r];
        const QString parameters =
            rows.parameterTextOf ? rows.parameterTextOf(rows.pass[r]) : rows.parameters[r];
        return key + QChar(0x1f) + parameters;
    }
    void follow() const
    {
        if (!listedDue_ && records_)
            return;
        listedDue_ = false;
        const SourceRows rows = Rows();
        const std::size_t n = rows.pass.size();
        std::vector<QString> keys(n);
        for (std::size_t r = 0; r < n; ++r)
            keys[r] = keyOf(rows, r);
        if (records_) {
            QHash<QString, std::size_t> taken;
            listed_.clear();
            bool found = true;
            for (std::size_t r = 0; r < n && found; ++r) {
                const auto records = recordsByKey_.constFind(keys[r]);
                std::size_t& next = taken[keys[r]];
                found = records != recordsByKey_.constEnd() && next < records->size();
                if (found)
                    listed_.push_back((*records)[next++]);
            }
            if (found)
                return;
        }
        records_ = std::make_shared<RowsAsPassColumns>(rows, form_.decimalSeparator());
        recordsByKey_.clear();
        listed_.resize(n);
        std::iota(listed_.begin(), listed_.end(), 0u);
        for (std::size_t r = 0; r < n; ++r)
            recordsByKey_[keys[r]].push_back(std::uint32_t(r));
    }

    mutable std::shared_ptr<const PassColumns> records_;
    mutable QHash<QString, std::vector<std::uint32_t>> recordsByKey_;
    mutable std::vector<std::uint32_t> listed_;
    mutable bool listedDue_ = true;

    // A number of its own for each source of parameter texts the link has met: a source stays
    // alive while the weak pointer is kept, so a new one is never taken for the last.
    quint64 serialOf(const std::shared_ptr<const PassParameterSource>& source) const
    {
        if (lastSource_.owner_before(source) || source.owner_before(lastSource_) ||
            lastSerial_ == 0) {
            lastSource_ = source;
            ++lastSerial_;
        }
        return lastSerial_;
    }

    Form1& form_;
    mutable std::weak_ptr<const PassParameterSource> lastSource_;
    mutable quint64 lastSerial_ = 0;
};

void Form1::AnalysisLinkDeleter::operator()(AnalysisLink* link) const
{
    delete link;
}

void Form1::buildAnalysisControls()
{
    levelDescriptions_ = std::make_unique<LevelDescriptions>();
    analysisLink_.reset(new AnalysisLink(*this));
    Command5 = new QPushButton(QStringLiteral("Анализ"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setGeometry(Px(5880), Px(6960), Px(2040), Px(375));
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
    analysisLink_->ListChanged();
    if (analysis_) {
        analysis_->SetBusy(false);
        // A closed window catches up when it is opened again.
        if (analysis_->isVisible())
            analysis_->SourceChanged();
    }
}

void Form1::analysisReordered()
{
    analysisLink_->ListChanged();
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
