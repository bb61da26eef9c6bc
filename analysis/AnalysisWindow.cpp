#include "analysis/AnalysisWindow.h"

#include "analysis/ForwardComparisonTabs.h"
#include "analysis/MultiObjectiveTabs.h"
#include "analysis/PassTabs.h"
#include "analysis/RegionsLink.h"
#include "analysis/WindowPlacement.h"
#include "charts/ChartPanel.h"
#include "passes/PassTable.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/Conversions.h"
#include "platform/LargeAllocations.h"
#include "widgets/CommonDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <future>

namespace vantrel {

namespace {

const QString GeometryKey = QStringLiteral("analysis/geometry");
const QString SplitterKey = QStringLiteral("analysis/splitter");
const QString WidthsKey = QStringLiteral("analysis/columnWidths");

// The first-run size: with its frame and a desktop's panel, the window fits a 1280 x 720 screen.
constexpr QSize DefaultSize(1240, 640);

QString CsvFormCaption(CsvForm form)
{
    return form == CsvForm::SemicolonComma
               ? QStringLiteral(
                     "Точка с запятой, десятичная запятая (Excel, LibreOffice по-русски)")
               : QStringLiteral("Запятая, десятичная точка");
}

} // namespace

AnalysisWindow::AnalysisWindow(AnalysisSource& source, AnalysisWindowServices services,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source), services_(std::move(services)),
      table_(std::make_unique<AnalysisTable>())
{
    if (!services_.showWarning) {
        services_.showWarning = [this](const QString& message) {
            QMessageBox::warning(this, QStringLiteral("Анализ проходов"), message);
        };
    }
    query_.SetTable(table_.get());
    buildControls();
    buildCharts();
    restoreSettings();
    SourceChanged();
}

void AnalysisWindow::buildCharts()
{
    charts_ = new ChartPanel(chartsPane_);
    charts_->setObjectName(QStringLiteral("chartPanel"));
    chartsPane_->layout()->addWidget(charts_);
    chartsPane_->show();
    // Until the user's own layout is restored: the table a little wider than the charts.
    splitter_->setSizes({640, 600});
    charts_->SetBackgroundFrom(services_.backgroundFrom);
    const auto columns = [this] {
        // The records' own figures and inputs never change: the charts made off the thread
        // share them with the records. The table's own columns (the score, the front, derived
        // and appended ones) it changes in place, so the charts copy those when they read them.
        const int own = table_->ColumnCount() - table_->AppendedColumnCount();
        std::vector<ChartColumn> out;
        for (const ChartColumnRef& c : ChartColumns()) {
            const bool records =
                c.tableColumn < own && table_->Column(c.tableColumn).numbers.IsView();
            out.push_back({c.name, c.values, c.isInput,
                           records ? std::shared_ptr<const void>(table_->Records()) : nullptr});
        }
        return out;
    };
    connect(this, &AnalysisWindow::TableRebuilt, charts_, [this, columns] {
        // At once: the panel must not keep the columns of the table that is gone. The query
        // holds the new table's rows shown already, so the charts are started now, beside the
        // rest of the window's work on the table (column widths, footer, labels), not after it;
        // the announcement of the same rows that follows, with no pause (nothing is being
        // typed), finds them made.
        charts_->SetColumnsWithoutDrawing(columns(), ProfitChartColumn());
        charts_->SetShownRows(ShownRows());
        chartsDue_->setInterval(0);
    });
    chartsDue_ = new QTimer(this);
    chartsDue_->setSingleShot(true);
    chartsDue_->setInterval(40);
    connect(chartsDue_, &QTimer::timeout, charts_, [this] {
        chartsDue_->setInterval(40);
        charts_->SetShownRows(ShownRows());
    });
    connect(this, &AnalysisWindow::ShownRowsChanged, chartsDue_, qOverload<>(&QTimer::start));
    connect(this, &AnalysisWindow::SelectedRowChanged, charts_, &ChartPanel::SetSelectedRow);
    connect(charts_, &ChartPanel::CellConditionsRequested, this,
            &AnalysisWindow::SetCellConditions);
    connect(charts_, &ChartPanel::RowActivated, this, &AnalysisWindow::ActivateRow);
    connect(charts_, &ChartPanel::FigureColumnChanged, this,
            &AnalysisWindow::StabilityFigureChanged);
    // "Важность" and "Профиль" beside the charts' own tabs, under the same "Показатель".
    if (auto* tabs = charts_->findChild<QTabWidget*>(QStringLiteral("chartTabs")))
        new PassTabs(*this, *tabs, [this] { return separator(); });
    new RegionsLink(*this, source_, services_, [this] { return separator(); });
    AttachForwardComparisonTabs(
        *this, {services_.dialog, services_.showWarning, [this] { return separator(); }});
    AttachMultiObjectiveTabs(*this);
}

void AnalysisWindow::startStability(int tableColumn)
{
    const int generation = ++stabilityGeneration_;
    std::optional<AnalysisTable::StabilityInput> input = table_->StabilityInputFor(tableColumn);
    if (!input)
        return;
    const int figure = input->figureColumn;
    auto* watcher = new QFutureWatcher<StabilityResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, figure] {
        watcher->deleteLater();
        --scoresRunning_;
        if (generation != stabilityGeneration_)
            return;
        // Taken, not copied: the future holds the only other copy of a million rows' score.
        StabilityResult result = watcher->future().takeResult();
        // New columns of the same rows: the table stays where the user looks.
        const int down = view_->verticalScrollBar()->value();
        const int across = view_->horizontalScrollBar()->value();
        model_->Change([&] {
            table_->PutStability(std::move(result), figure);
            // Conditions and sort keys on the score see its values.
            query_.ValuesChanged(table_->StabilityColumn(), 4);
        });
        // Only the charts of the score are made again; the rows shown follow below.
        if (charts_ && table_->StabilityColumn() >= 0) {
            std::vector<int> changed;
            const std::vector<ChartColumnRef> refs = ChartColumns();
            for (std::size_t i = 0; i < refs.size(); ++i) {
                const int c = refs[i].tableColumn - table_->StabilityColumn();
                if (c >= 0 && c < 4)
                    changed.push_back(int(i));
            }
            charts_->ValuesChanged(changed);
        }
        refresh();
        SourceSelectionChanged();
        view_->doItemsLayout();
        view_->verticalScrollBar()->setValue(down);
        view_->horizontalScrollBar()->setValue(across);
        // The score's working memory, freed on a pool thread, goes back rather than stay in that
        // thread's heap for the rest of the session.
        ReturnFreedMemory();
    });
    ++scoresRunning_;
    watcher->setFuture(QtConcurrent::run(
        [made = std::move(*input)] { return AnalysisTable::MakeStability(made); }));
}

void AnalysisWindow::StabilityFigureChanged(int chartColumn)
{
    // A figure that is no column of this table makes the score of the profit.
    const std::vector<ChartColumnRef> refs = ChartColumns();
    startStability(chartColumn >= 0 && std::size_t(chartColumn) < refs.size()
                       ? refs[std::size_t(chartColumn)].tableColumn
                       : int(AnalysisTable::ProfitColumn));
}

AnalysisWindow::~AnalysisWindow()
{
    saveSettings();
    // The views and models read the table and the query, which go before the child widgets
    // would: they go first.
    delete splitter_;
    delete model_;
    delete statistics_;
}

std::unique_ptr<QSettings> AnalysisWindow::settings() const
{
    if (services_.settings)
        return services_.settings();
    return std::make_unique<QSettings>(QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
}

QString AnalysisWindow::separator() const
{
    const QString separator = source_.DecimalSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

void AnalysisWindow::buildControls()
{
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("Анализ проходов"));
    resize(DefaultSize);
    // A window of its own that the keyboard closes as a dialog is closed.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    auto* layout = new QVBoxLayout(this);
    // The levels of the main list, in a box of fixed height so the strip below never moves.
    auto* levelsRow = new QHBoxLayout;
    auto* levelsCaption = new QLabel(QStringLiteral("Фильтры главного списка:"), this);
    levelsCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    levelsRow->addWidget(levelsCaption);
    levels_ = new QListWidget(this);
    levels_->setObjectName(QStringLiteral("levels"));
    levels_->setFocusPolicy(Qt::NoFocus);
    levels_->setSelectionMode(QAbstractItemView::NoSelection);
    levels_->setFixedHeight(3 * levels_->fontMetrics().height() + 10);
    levelsRow->addWidget(levels_, 1);
    layout->addLayout(levelsRow);

    // The conditions strip: one column's condition edited at a time, all of them listed.
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Условие:"), this));
    columnChoice_ = new QComboBox(this);
    columnChoice_->setObjectName(QStringLiteral("columnChoice"));
    columnChoice_->setMinimumContentsLength(16);
    columnChoice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    columnChoice_->setMaxVisibleItems(25);
    strip->addWidget(columnChoice_);
    fromCaption_ = new QLabel(QStringLiteral("от"), this);
    strip->addWidget(fromCaption_);
    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("from"));
    from_->setPlaceholderText(QStringLiteral("не ограничено"));
    from_->setMaximumWidth(110);
    strip->addWidget(from_);
    toCaption_ = new QLabel(QStringLiteral("до"), this);
    strip->addWidget(toCaption_);
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("to"));
    to_->setPlaceholderText(QStringLiteral("не ограничено"));
    to_->setMaximumWidth(110);
    strip->addWidget(to_);
    values_ = new QToolButton(this);
    values_->setObjectName(QStringLiteral("values"));
    values_->setText(QStringLiteral("Значения…"));
    values_->setPopupMode(QToolButton::InstantPopup);
    values_->setMenu(new QMenu(values_));
    strip->addWidget(values_);
    boundError_ = new QLabel(this);
    boundError_->setObjectName(QStringLiteral("boundError"));
    boundError_->setStyleSheet(QStringLiteral("color: #c00000;"));
    strip->addWidget(boundError_);
    strip->addStretch(1);
    clear_ = new QPushButton(QStringLiteral("Сбросить условия"), this);
    clear_->setObjectName(QStringLiteral("clear"));
    strip->addWidget(clear_);
    apply_ = new QPushButton(QStringLiteral("Применить к списку"), this);
    apply_->setObjectName(QStringLiteral("apply"));
    apply_->setToolTip(QStringLiteral("Оставить в главном списке только показанные проходы "
                                      "(новый уровень фильтра, «<» вернёт)"));
    strip->addWidget(apply_);
    layout->addLayout(strip);

    auto* summary = new QHBoxLayout;
    conditions_ = new QLabel(this);
    conditions_->setObjectName(QStringLiteral("conditions"));
    conditions_->setWordWrap(true);
    summary->addWidget(conditions_, 1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    summary->addWidget(count_);
    // While a large table is built or a CSV written off the thread: what runs, and a busy bar.
    workCaption_ = new QLabel(this);
    workCaption_->setObjectName(QStringLiteral("workCaption"));
    workCaption_->hide();
    summary->addWidget(workCaption_);
    work_ = new QProgressBar(this);
    work_->setObjectName(QStringLiteral("work"));
    work_->setRange(0, 0);
    work_->setMaximumWidth(160);
    work_->hide();
    summary->addWidget(work_);
    export_ = new QToolButton(this);
    export_->setObjectName(QStringLiteral("export"));
    export_->setText(QStringLiteral("Экспорт CSV"));
    export_->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(export_);
    for (CsvForm form : {CsvForm::SemicolonComma, CsvForm::CommaPoint}) {
        connect(exportMenu->addAction(CsvFormCaption(form)), &QAction::triggered, this,
                [this, form] { ExportCsvThroughDialog(form); });
    }
    export_->setMenu(exportMenu);
    summary->addWidget(export_);
    layout->addLayout(summary);

    // The table with its statistics footer, beside the pane kept for the charts.
    // The table beside the charts: a low screen (1280 x 720) has no height to spare for both
    // one above the other; the splitter between them lets the user share the width, and its
    // place is remembered.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    auto* tablePane = new QWidget(splitter_);
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    model_ = new AnalysisModel(query_, this);
    statistics_ = new StatisticsModel(query_, this);
    view_ = new QTableView(tablePane);
    view_->setObjectName(QStringLiteral("table"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows' places in the order on the left; the footer's names take the same width there,
    // so that both scroll alike and the names stay in sight.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setSectionsMovable(false);
    // Columns are fitted to the rows in sight, not to all of a large table.
    view_->horizontalHeader()->setResizeContentsPrecision(50);
    view_->setWordWrap(false);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Scrolled by pixels and with the vertical bar always there, the table and the footer show
    // the same columns at the same places, also at the right end.
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableLayout->addWidget(view_, 1);
    footer_ = new QTableView(tablePane);
    footer_->setObjectName(QStringLiteral("statistics"));
    footer_->setModel(statistics_);
    footer_->horizontalHeader()->hide();
    footer_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    footer_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    footer_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->horizontalHeader()->setResizeContentsPrecision(4);
    footer_->setFixedHeight(4 * footer_->verticalHeader()->defaultSectionSize() + 4);
    QPalette footerPalette = footer_->palette();
    footerPalette.setColor(QPalette::Base, QColor(0xf2, 0xf2, 0xea));
    footer_->setPalette(footerPalette);
    // Beside the footer, room as wide as the table's vertical scroll bar.
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(footer_, 1);
    footerRow->addSpacing(view_->verticalScrollBar()->sizeHint().width());
    tableLayout->addLayout(footerRow);
    splitter_->addWidget(tablePane);
    chartsPane_ = new QWidget(splitter_);
    chartsPane_->setObjectName(QStringLiteral("charts"));
    new QVBoxLayout(chartsPane_);
    chartsPane_->layout()->setContentsMargins(0, 0, 0, 0);
    chartsPane_->hide();
    splitter_->addWidget(chartsPane_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    layout->addWidget(splitter_, 1);

    connect(columnChoice_, &QComboBox::currentIndexChanged, this,
            [this] { showConditionOfChoice(); });
    connect(from_, &QLineEdit::textEdited, this, [this] { boundsEdited(); });
    connect(to_, &QLineEdit::textEdited, this, [this] { boundsEdited(); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        query_.ClearConditions();
        showConditionOfChoice();
        ConditionsChanged();
    });
    connect(apply_, &QPushButton::clicked, this, &AnalysisWindow::ApplyToList);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &AnalysisWindow::headerClicked);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                footer_->setColumnWidth(section, size);
                if (!syncing_ && section < table_->ColumnCount())
                    widths_.insert(table_->Column(section).name, size);
            });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        footer_->horizontalScrollBar()->setRange(view_->horizontalScrollBar()->minimum(),
                                                 view_->horizontalScrollBar()->maximum());
    });
    // A click moves the current row before it selects it: both signals are heard.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentRowChanged(); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { currentRowChanged(); });
    connect(view_, &QTableView::customContextMenuRequested, this, &AnalysisWindow::contextMenu);
    // Ctrl+C copies whole rows; the view's own copy would take only the current cell.
    view_->installEventFilter(this);
}

bool AnalysisWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AnalysisWindow::SourceReordered()
{
    // The table has an order of its own; the records and the listed set are the same.
}

bool AnalysisWindow::catchUp()
{
    return building_;
}

void AnalysisWindow::SourceChanged()
{
    if (source_.Busy())
        return;
    std::shared_ptr<const PassColumns> records = source_.Records();
    if (building_) {
        // The table being built takes the listed rows as they are when it is done; records
        // newer than it need a table of their own.
        if (records == buildingRecords_)
            return;
    } else if (records && records == table_->Records()) {
        followListed();
        return;
    }
    buildTable(std::move(records));
}

void AnalysisWindow::buildTable(std::shared_ptr<const PassColumns> records)
{
    const int generation = ++buildGeneration_;
    buildingRecords_ = records;
    const QString decimal = separator();
    if (!records || int(records->RecordCount()) < services_.backgroundFrom) {
        building_ = false;
        buildingRecords_.reset();
        installTable(std::make_unique<AnalysisTable>(std::move(records), decimal));
        return;
    }
    building_ = true;
    showWork(QStringLiteral("Таблица строится: %1 проходов…").arg(records->RecordCount()));
    setControlsEnabled();
    // The thread makes the table, and the query's order, ranks and statistics over it: the
    // conditions and keys cannot change meanwhile, the window taking no input.
    struct Built {
        std::unique_ptr<AnalysisTable> table;
        RowQuery query;
        std::vector<ColumnStatistics> statistics;
    };
    auto* watcher = new QFutureWatcher<std::shared_ptr<Built>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != buildGeneration_)
            return;
        const std::shared_ptr<Built> made = watcher->result();
        building_ = false;
        buildingRecords_.reset();
        showWork({});
        installTable(std::move(made->table), &made->query, &made->statistics);
        setControlsEnabled();
    });
    watcher->setFuture(QtConcurrent::run(
        [records = std::move(records), decimal, listed = source_.ListedRecords(), query = query_] {
            // The passes are sorted by the front's objectives beside the parse of the inputs,
            // the longest part of the table: both need only the records. The figures' numbers
            // are kept by the records, and the table takes them from there.
            QStringList figures;
            std::vector<const std::vector<double>*> values;
            for (int c = 0; c < PassColumn::VisibleCount; ++c) {
                figures.push_back(PassColumnCaptions[std::size_t(c)]);
                values.push_back(&records->Numbers(FirstPassTextColumn + c, decimal));
            }
            std::vector<ParetoObjective> objectives = query.ObjectivesAmong(figures);
            std::vector<FrontObjective> ranked;
            for (const ParetoObjective& o : objectives)
                ranked.push_back({values[std::size_t(figures.indexOf(o.column))], o.maximise});
            std::future<FrontRanking> ranking =
                std::async(std::launch::async, [ranked] { return FrontRanking(ranked); });
            auto built = std::make_shared<Built>();
            built->table = std::make_unique<AnalysisTable>(records, decimal);
            built->table->SetListed(listed);
            built->query = query;
            built->query.SetTable(built->table.get(), objectives, ranking.get());
            built->statistics = built->query.Statistics();
            return built;
        }));
}

void AnalysisWindow::followListed()
{
    const bool changed = table_->SetListed(source_.ListedRecords());
    if (changed) {
        model_->Change([&] { query_.ListedChanged(); });
        // The score's neighbours are among the rows listed.
        StabilityFigureChanged(charts_ ? charts_->FigureColumn() : -1);
    }
    // The same passes listed: the rows shown are the same, and what follows them (a million
    // rows' charts take long) stays as it is.
    refresh(changed, changed);
    SourceSelectionChanged();
    // The list stepped: it shows at the top of the table's order, as a new list does.
    view_->doItemsLayout();
    view_->scrollToTop();
}

void AnalysisWindow::installTable(std::unique_ptr<AnalysisTable> table, RowQuery* prepared,
                                  std::vector<ColumnStatistics>* statistics)
{
    syncing_ = true;
    if (appendedColumns_) {
        table->AppendColumns(appendedColumns_(*table));
        // An order and statistics made beforehand know nothing of the appended columns; without
        // any (no report to compare with) they stand, and the window's thread is spared
        // ordering and counting a million rows again.
        if (table->AppendedColumnCount() > 0) {
            prepared = nullptr;
            statistics = nullptr;
        }
    }
    // The table's own order: the main list's as the table is made.
    if (!prepared)
        table->SetListed(source_.ListedRecords());
    model_->SetDecimalSeparator(separator());
    statistics_->SetDecimalSeparator(separator());
    if (charts_)
        charts_->SetDecimalSeparator(separator());
    model_->Change([&] {
        if (prepared)
            query_ = std::move(*prepared);
        else
            query_.SetTable(table.get());
        std::swap(table_, table);
        // The list may have stepped while the table was made.
        if (prepared && table_->SetListed(source_.ListedRecords())) {
            query_.ListedChanged();
            statistics = nullptr;
        }
    });
    table.reset();
    // The build's temporaries on the pool threads are freed by now; the score made next would
    // otherwise come on top of them.
    ReturnFreedMemory();
    // First of all the charts take the new columns: the old ones are gone.
    emit TableRebuilt();
    // The score is made of the figure the charts show, kept by name across tables.
    StabilityFigureChanged(charts_ ? charts_->FigureColumn() : -1);
    if (statistics)
        statistics_->Reset(std::move(*statistics));
    else
        statistics_->Reset();
    fillColumnChoice();
    for (int c = 0; c < table_->ColumnCount(); ++c) {
        const QVariant width = widths_.value(table_->Column(c).name);
        if (width.isValid() && width.toInt() > 0)
            view_->setColumnWidth(c, width.toInt());
        else {
            // Wide enough for the header, the rows in sight and the statistics under them.
            view_->resizeColumnToContents(c);
            footer_->resizeColumnToContents(c);
            // The header keeps room for the sort arrow it gets on a click.
            const int header = view_->horizontalHeader()->sectionSizeHint(c) +
                               view_->fontMetrics().horizontalAdvance(QStringLiteral(" ▼"));
            view_->setColumnWidth(c, std::min(300, std::max({view_->columnWidth(c), header,
                                                             footer_->columnWidth(c)})));
        }
    }
    syncing_ = false;
    syncFooterWidths();
    refresh(false);
    SourceSelectionChanged();
    // A new list opens at the top of its order, the selected pass or not in sight.
    view_->doItemsLayout();
    view_->scrollToTop();
}

void AnalysisWindow::SetAppendedColumns(ColumnMaker make)
{
    appendedColumns_ = std::move(make);
    std::vector<TableColumn> columns;
    if (appendedColumns_)
        columns = appendedColumns_(*table_);
    if (columns.empty() && table_->AppendedColumnCount() == 0)
        return;
    const int across = view_->horizontalScrollBar()->value();
    syncing_ = true;
    model_->Change([&] {
        table_->DropAppendedColumns();
        table_->AppendColumns(std::move(columns));
        // Conditions and sort keys on columns that went are dropped; those on the others stay.
        query_.SetTable(table_.get());
    });
    // The columns moved: the charts must not keep the old ones.
    emit TableRebuilt();
    StabilityFigureChanged(charts_ ? charts_->FigureColumn() : -1);
    fillColumnChoice();
    for (int c = 0; c < table_->ColumnCount(); ++c) {
        const QVariant width = widths_.value(table_->Column(c).name);
        if (width.isValid() && width.toInt() > 0)
            view_->setColumnWidth(c, width.toInt());
        else
            fitColumnWidth(c);
    }
    syncing_ = false;
    syncFooterWidths();
    refresh();
    SourceSelectionChanged();
    view_->horizontalScrollBar()->setValue(across);
}

void AnalysisWindow::fitColumnWidth(int c)
{
    view_->resizeColumnToContents(c);
    footer_->resizeColumnToContents(c);
    // The header keeps room for the sort arrow it gets on a click.
    const int header = view_->horizontalHeader()->sectionSizeHint(c) +
                       view_->fontMetrics().horizontalAdvance(QStringLiteral(" ▼"));
    view_->setColumnWidth(
        c, std::min(300, std::max({view_->columnWidth(c), header, footer_->columnWidth(c)})));
}

void AnalysisWindow::syncFooterWidths()
{
    const int names = std::max(footer_->verticalHeader()->sizeHint().width(),
                               view_->verticalHeader()->sizeHint().width());
    view_->verticalHeader()->setFixedWidth(names);
    footer_->verticalHeader()->setFixedWidth(names);
    for (int c = 0; c < table_->ColumnCount(); ++c)
        footer_->setColumnWidth(c, view_->columnWidth(c));
}

void AnalysisWindow::fillColumnChoice()
{
    const QString current = columnChoice_->currentData().toString();
    const QSignalBlocker blocker(columnChoice_);
    columnChoice_->clear();
    for (int c = 0; c < table_->ColumnCount(); ++c) {
        const TableColumn& column = table_->Column(c);
        QString caption = column.name;
        if (column.constant)
            caption += QStringLiteral(" (не меняется)");
        columnChoice_->addItem(caption, column.name);
    }
    int index = columnChoice_->findData(current);
    if (index < 0)
        index = columnChoice_->findData(table_->Column(AnalysisTable::ProfitColumn).name);
    columnChoice_->setCurrentIndex(std::max(index, 0));
    showConditionOfChoice();
}

void AnalysisWindow::showConditionOfChoice()
{
    const QString name = columnChoice_->currentData().toString();
    const int column = table_->ColumnNamed(name);
    const bool numeric = column < 0 || table_->Column(column).numeric;
    fromCaption_->setVisible(numeric);
    from_->setVisible(numeric);
    toCaption_->setVisible(numeric);
    to_->setVisible(numeric);
    values_->setVisible(!numeric);
    boundError_->clear();
    if (numeric) {
        const std::optional<RangeCondition> range = query_.RangeOf(name);
        from_->setText(range && range->from ? LocaleText(*range->from, separator()) : QString());
        to_->setText(range && range->to ? LocaleText(*range->to, separator()) : QString());
        return;
    }
    // "Equals one of": a checkable entry per distinct value, in natural order.
    QMenu* menu = values_->menu();
    menu->clear();
    const TableColumn& c = table_->Column(column);
    std::vector<qint32> order(c.texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[std::size_t(c.textRank[i])] = qint32(i);
    const QStringList chosen = query_.OneOfValues(name);
    constexpr std::size_t shownValues = 500;
    for (std::size_t i = 0; i < order.size() && i < shownValues; ++i) {
        const QString text = c.texts[std::size_t(order[i])];
        QAction* action = menu->addAction(text.isEmpty() ? QStringLiteral("(пусто)") : text);
        action->setCheckable(true);
        action->setChecked(chosen.contains(text));
        connect(action, &QAction::toggled, this, [this, name, text](bool on) {
            QStringList values = query_.OneOfValues(name);
            values.removeAll(text);
            if (on)
                values.append(text);
            query_.SetOneOf({name, values});
            ConditionsChanged();
        });
    }
    if (order.size() > shownValues) {
        menu->addSeparator();
        menu->addAction(
                QStringLiteral("… ещё %1 значений не показано").arg(order.size() - shownValues))
            ->setEnabled(false);
    }
    values_->setText(chosen.isEmpty() ? QStringLiteral("Значения…")
                                      : QStringLiteral("Выбрано: %1").arg(chosen.size()));
}

void AnalysisWindow::boundsEdited()
{
    const QString name = columnChoice_->currentData().toString();
    if (table_->ColumnNamed(name) < 0)
        return;
    const auto from = ParseBound(from_->text(), separator());
    const auto to = ParseBound(to_->text(), separator());
    QStringList errors;
    if (!from)
        errors.append(QStringLiteral("«%1» — не число").arg(from_->text().trimmed()));
    if (!to)
        errors.append(QStringLiteral("«%1» — не число").arg(to_->text().trimmed()));
    RangeCondition range{name, from.value_or(std::nullopt), to.value_or(std::nullopt)};
    if (range.from && range.to && *range.from > *range.to)
        errors.append(QStringLiteral("«от» больше «до»: ни один проход не подходит"));
    boundError_->setText(errors.isEmpty()
                             ? QString()
                             : errors.join(QStringLiteral("; ")) +
                                   (from && to ? QString() : QStringLiteral(" (не учтено)")));
    query_.SetRange(range);
    ConditionsChanged();
}

void AnalysisWindow::ConditionsChanged()
{
    model_->Change([] {});
    refresh();
    SourceSelectionChanged();
}

void AnalysisWindow::refresh(bool statistics, bool rowsChanged)
{
    if (statistics)
        statistics_->Reset();
    syncFooterWidths();
    view_->horizontalHeader()->viewport()->update();
    const int shown = int(query_.Shown().size());
    count_->setText(QStringLiteral("показано %1 из %2").arg(shown).arg(table_->ListedCount()));
    const QString described = query_.Describe(separator());
    conditions_->setText(described.isEmpty()
                             ? QStringLiteral("Условий нет: показаны все проходы списка.")
                             : QStringLiteral("Условия: %1").arg(described));
    setControlsEnabled();
    const QStringList lines = source_.LevelLines();
    levels_->clear();
    if (lines.isEmpty()) {
        levels_->addItem(QStringLiteral("нет: в списке все проходы отчёта"));
        levels_->item(0)->setForeground(QColor(0x80, 0x80, 0x80));
    } else {
        levels_->addItems(lines);
        levels_->scrollToBottom();
    }
    if (rowsChanged)
        emit ShownRowsChanged();
}

void AnalysisWindow::headerClicked(int section)
{
    const bool addKey = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    const int selected = SelectedStorageRow();
    // The columns in sight stay: the sorted one is where it was clicked, for a second click.
    const int across = view_->horizontalScrollBar()->value();
    model_->Change([&] { query_.ClickSort(section, addKey); });
    // The order changes nothing of the figures below.
    refresh(false);
    // The selection stays, but the view shows the top of the new order: that is what a sort is
    // asked for.
    selectStorageRow(selected);
    view_->doItemsLayout(); // the scroll ranges of the new order, before they are set
    view_->scrollToTop();
    view_->horizontalScrollBar()->setValue(across);
}

int AnalysisWindow::SelectedStorageRow() const
{
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return model_->StorageRow(current.row());
}

void AnalysisWindow::selectStorageRow(int storageRow)
{
    const bool was = syncing_;
    syncing_ = true;
    const int row = model_->ModelRow(storageRow);
    if (row < 0) {
        view_->selectionModel()->clearSelection();
        view_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        // The row comes into sight; the columns in sight stay.
        const int across = view_->horizontalScrollBar()->value();
        const QModelIndex index = model_->index(row, 0);
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        view_->doItemsLayout();
        view_->scrollTo(index);
        view_->horizontalScrollBar()->setValue(across);
    }
    syncing_ = was;
}

void AnalysisWindow::SourceSelectionChanged()
{
    const std::optional<std::uint32_t> record = source_.SelectedRecord();
    const int storageRow = record && table_->Listed(int(*record)) ? int(*record) : -1;
    selectStorageRow(storageRow);
    reportedRow_ = SelectedStorageRow();
    emit SelectedRowChanged(reportedRow_);
}

void AnalysisWindow::currentRowChanged()
{
    if (syncing_)
        return;
    // A row of a table that no longer matches the list: follow the list instead.
    if (catchUp())
        return;
    const int storageRow = SelectedStorageRow();
    if (storageRow == reportedRow_)
        return;
    reportedRow_ = storageRow;
    if (storageRow >= 0 && !source_.Busy() && table_->Listed(storageRow))
        source_.SelectRecord(std::uint32_t(storageRow));
    emit SelectedRowChanged(storageRow);
}

void AnalysisWindow::ActivateRow(int storageRow)
{
    if (storageRow < 0 || storageRow >= table_->RowCount())
        return;
    if (model_->ModelRow(storageRow) < 0)
        return;
    const QModelIndex index = model_->index(model_->ModelRow(storageRow), 0);
    // Through the selection model, so the main list follows as after a click.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

std::vector<ChartColumnRef> AnalysisWindow::ChartColumns() const
{
    std::vector<ChartColumnRef> columns;
    for (int c = 0; c < table_->ColumnCount(); ++c) {
        const TableColumn& column = table_->Column(c);
        if (!column.numeric)
            continue;
        columns.push_back({column.name, &column.numbers.Values(),
                           column.role == ColumnRole::Input && !column.constant, c});
    }
    return columns;
}

bool AnalysisWindow::ChartsWorking() const
{
    return chartsDue_->isActive() || charts_->Working();
}

int AnalysisWindow::ProfitChartColumn() const
{
    const std::vector<ChartColumnRef> columns = ChartColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].tableColumn == AnalysisTable::ProfitColumn)
            return int(i);
    }
    return -1;
}

void AnalysisWindow::SetCellConditions(int xColumn, double x, int yColumn, double y)
{
    const std::vector<ChartColumnRef> columns = ChartColumns();
    const auto set = [&](int column, double value) {
        if (column < 0 || std::size_t(column) >= columns.size() || std::isnan(value))
            return;
        query_.SetRange({columns[std::size_t(column)].name, value, value});
    };
    set(xColumn, x);
    set(yColumn, y);
    showConditionOfChoice();
    ConditionsChanged();
}

std::optional<QString> AnalysisWindow::ExportCsv(const QString& path, CsvForm form)
{
    const std::optional<QString> error = WriteCsvFile(path, *table_, query_.Shown(), form);
    if (error) {
        services_.showWarning(
            QStringLiteral("Не удалось записать файл CSV\n%1\n\n%2").arg(path, *error));
    }
    return error;
}

void AnalysisWindow::ExportCsvThroughDialog(CsvForm form)
{
    if (!services_.dialog)
        return;
    CommonDialog& dialog = *services_.dialog;
    dialog.SetFilter(QStringLiteral("Таблица CSV (*.csv)|*.csv"));
    dialog.SetFileName(QStringLiteral("анализ проходов.csv"));
    dialog.ShowSave();
    const QString path = dialog.FileName();
    if (path.isEmpty())
        return;
    if (int(query_.Shown().size()) < services_.backgroundFrom) {
        const std::optional<QString> error = ExportCsv(path, form);
        if (!error)
            dialog.FileUsed();
        emit ExportFinished(error.value_or(QString()));
        return;
    }
    // Off the thread over a copy of the table: the figures and inputs are the records' own and
    // never change, nor do the derived figures; the columns the table changes in place (the
    // score, the front) are copied, so the window may go on.
    auto snapshot = std::make_shared<const AnalysisTable>(table_->ReadingCopy());
    auto rows = std::make_shared<const std::vector<int>>(query_.Shown());
    auto done = std::make_shared<std::atomic<std::size_t>>(0);
    exporting_ = true;
    setControlsEnabled();
    const auto caption = [total = rows->size(), done] {
        return QStringLiteral("Экспорт CSV: записано %1 из %2 строк…")
            .arg(done->load(std::memory_order_relaxed))
            .arg(total);
    };
    showWork(caption());
    auto* progress = new QTimer(this);
    progress->setInterval(100);
    connect(progress, &QTimer::timeout, this,
            [this, caption] { workCaption_->setText(caption()); });
    progress->start();
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, progress, path] {
        watcher->deleteLater();
        progress->deleteLater();
        exporting_ = false;
        showWork({});
        setControlsEnabled();
        const std::optional<QString> error = watcher->result();
        if (error) {
            services_.showWarning(
                QStringLiteral("Не удалось записать файл CSV\n%1\n\n%2").arg(path, *error));
        } else if (services_.dialog) {
            services_.dialog->FileUsed();
        }
        emit ExportFinished(error.value_or(QString()));
    });
    watcher->setFuture(QtConcurrent::run([path, form, snapshot, rows, done] {
        return WriteCsvFile(path, *snapshot, *rows, form, done.get());
    }));
}

QString AnalysisWindow::CopySelectedRows()
{
    std::vector<int> rows;
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    std::vector<int> modelRows;
    for (const QModelIndex& index : selected)
        modelRows.push_back(index.row());
    std::sort(modelRows.begin(), modelRows.end());
    for (int row : modelRows)
        rows.push_back(model_->StorageRow(row));
    const QString text = TsvText(query_, rows, separator());
    QGuiApplication::clipboard()->setText(text);
    return text;
}

void AnalysisWindow::ApplyToList()
{
    if (busy_ || Working() || source_.Busy() || !query_.HasConditions())
        return;
    const std::shared_ptr<const PassColumns> records = source_.Records();
    if (!records || records != table_->Records()) {
        // Another load under the table: build afresh and let the user look again.
        SourceChanged();
        return;
    }
    // The verdicts are taken on the list as it is.
    if (table_->SetListed(source_.ListedRecords()))
        model_->Change([&] { query_.ListedChanged(); });
    const std::vector<bool> keep = query_.KeepMask();
    const QString description = query_.Describe(separator());
    query_.ClearConditions();
    showConditionOfChoice();
    source_.ApplyFilterToRecords(keep, description);
    // The main window reports the new list through SourceChanged; follow it here all the same
    // (nothing is done twice), the conditions being gone.
    followListed();
    ConditionsChanged();
}

void AnalysisWindow::SaveSetOfRow(int storageRow)
{
    if (busy_ || source_.Busy() || catchUp() || !table_->Listed(storageRow))
        return;
    selectStorageRow(storageRow);
    source_.SelectRecord(std::uint32_t(storageRow));
    source_.SaveSelectedRow();
}

void AnalysisWindow::contextMenu(const QPoint& at)
{
    const QModelIndex index = view_->indexAt(at);
    const int storageRow = index.isValid() ? model_->StorageRow(index.row()) : -1;
    if (index.isValid() && !view_->selectionModel()->isRowSelected(index.row(), {}))
        ActivateRow(storageRow);
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копировать строки"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(view_->selectionModel()->hasSelection());
    QMenu* exportMenu = menu.addMenu(QStringLiteral("Экспорт CSV"));
    QAction* semicolon = exportMenu->addAction(CsvFormCaption(CsvForm::SemicolonComma));
    QAction* comma = exportMenu->addAction(CsvFormCaption(CsvForm::CommaPoint));
    menu.addSeparator();
    QAction* save = menu.addAction(QStringLiteral("Сохранить в .set"));
    save->setEnabled(storageRow >= 0 && !busy_);
    QAction* chosen = menu.exec(view_->viewport()->mapToGlobal(at));
    if (chosen == copy)
        CopySelectedRows();
    else if (chosen == semicolon)
        ExportCsvThroughDialog(CsvForm::SemicolonComma);
    else if (chosen == comma)
        ExportCsvThroughDialog(CsvForm::CommaPoint);
    else if (chosen == save)
        SaveSetOfRow(storageRow);
}

void AnalysisWindow::SetBusy(bool busy)
{
    busy_ = busy;
    setControlsEnabled();
}

void AnalysisWindow::setControlsEnabled()
{
    const bool idle = !busy_ && !Working();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{columnChoice_, from_, to_, values_, export_, view_})
        widget->setEnabled(idle);
    clear_->setEnabled(idle && query_.HasConditions());
    apply_->setEnabled(idle && query_.HasConditions() && table_->ListedCount() > 0);
}

void AnalysisWindow::showWork(const QString& caption)
{
    workCaption_->setText(caption);
    workCaption_->setVisible(!caption.isEmpty());
    work_->setVisible(!caption.isEmpty());
}

void AnalysisWindow::restoreSettings()
{
    const std::unique_ptr<QSettings> store = settings();
    if (const QByteArray geometry = store->value(GeometryKey).toByteArray(); !geometry.isEmpty())
        restoreGeometry(geometry);
    // A place remembered on a screen that is no longer there is out of the user's reach.
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    if (const QRect place = ReachablePlace(geometry(), screens); place != geometry())
        setGeometry(place);
    if (const QByteArray state = store->value(SplitterKey).toByteArray(); !state.isEmpty())
        splitter_->restoreState(state);
    widths_ = store->value(WidthsKey).toMap();
}

void AnalysisWindow::saveSettings()
{
    const std::unique_ptr<QSettings> store = settings();
    store->setValue(GeometryKey, saveGeometry());
    store->setValue(SplitterKey, splitter_->saveState());
    store->setValue(WidthsKey, widths_);
}

void AnalysisWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    event->accept();
}

} // namespace vantrel

namespace vantrel {

QStringList AnalysisWindow::ShownLevelLines() const
{
    QStringList lines;
    for (int i = 0; i < levels_->count(); ++i)
        lines.append(levels_->item(i)->text());
    return lines;
}

} // namespace vantrel
