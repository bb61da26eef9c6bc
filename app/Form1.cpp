#include "app/Form1.h"

#include "about/Form3.h"
#include "export/ParameterText.h"
#include "export/SetFile.h"
#include "filter/FilterLevel.h"
#include "filter/FilterReset.h"
#include "filter/FilterStep.h"
#include "filter/Form2.h"
#include "filter/LevelDescriptions.h"
#include "filter/LevelRecords.h"
#include "filter/StepBack.h"
#include "passes/PassRecords.h"
#include "platform/Fonts.h"
#include "platform/ListView.h"
#include "platform/Twips.h"
#include "report/PassListColumns.h"
#include "report/ReportLoad.h"
#include "sort/HeaderArrows.h"
#include "sort/uSc_ListView_Xtended_Sort.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// The icon lives in this static library's resources, which the linker keeps only when asked.
static void InitAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace vantrel {

namespace {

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

// The window's own font, small enough for the captions to fit their buttons as laid out.
QFont WindowFont()
{
    return SansSerifFont(8.25);
}

QFont PanelLabelFont()
{
    QFont font = SansSerifFont(9.75);
    font.setBold(true);
    return font;
}

// The first local file among the dropped items; empty when there is none.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

QString UserSeparatorIfUnset(const DecimalSeparatorSource& source)
{
    return source ? source() : UserDecimalSeparator();
}

} // namespace

QPixmap ProgramIcon()
{
    InitAppResources();
    return QPixmap(QStringLiteral(":/vantrel/icon.png"));
}

// What the report load borrows of the window.
class Form1::ReportHost final : public ReportLoadHost {
public:
    explicit ReportHost(Form1& form) : form_(form) {}

    QString DecimalSeparator() override { return form_.decimalSeparator(); }
    void ResetFilter() override
    {
        ResetFilterLevels(*form_.filterLevel_, form_.services_.programFolder,
                          form_.decimalSeparator());
        form_.levelRecords_->Clear();
    }
    void SetCaption(const QString& caption) override { form_.setWindowTitle(caption); }
    void ShowList(bool shown) override { form_.ListView1->SetVisible(shown); }
    void FocusList() override { form_.ListView1->SetFocus(); }
    void SetProgress(qsizetype maximum, qsizetype value) override
    {
        form_.setProgress(maximum, value);
    }
    bool LetEventsRun() override { return form_.letEventsRun(); }
    void SortByPassNumber() override { form_.sortByPassNumber(); }
    void ShowSelectedRowParameters() override { form_.showSelectedRowParameters(); }
    void EnableFilterCommand() override { form_.Command3->setEnabled(true); }
    void ReportLoaded(const LoadedReport& report) override
    {
        form_.loadedReport_ = report;
        form_.sortEmptyFiguresLowest();
    }
    void ShowLoadProblem(const QString& message) override
    {
        form_.services_.showWarning(message);
    }

private:
    Form1& form_;
};

Form1::Form1(Form1Services services)
    : ListView1(new ListView(this)), Text1(new QPlainTextEdit(this)),
      Command1(new QPushButton(QStringLiteral("Загрузить отчет оптимизации"), this)),
      Command2(new QPushButton(QStringLiteral("Сохранить в .set"), this)),
      Command3(new QPushButton(QStringLiteral("Фильтр"), this)),
      Command4(new QPushButton(QStringLiteral("О программе"), this)),
      undo(new QPushButton(QStringLiteral("<"), this)),
      filterfile(new QLabel(QStringLiteral("0"), this)), waitplease(new QFrame(this)),
      Picture1(new QFrame(this)), ProgressBar1(new QProgressBar(Picture1)),
      services_(std::move(services))
{
    if (!services_.dialog)
        services_.dialog = std::make_unique<QtCommonDialog>(this);
    if (!services_.clock)
        services_.clock = SystemClock();
    if (!services_.openUrl)
        services_.openUrl = DesktopUrlOpener();
    if (!services_.showWarning) {
        services_.showWarning = [this](const QString& message) {
            QMessageBox::warning(this, QStringLiteral("Vantrel"), message);
        };
    }
    buildControls();
    startUp();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowIcon(QIcon(ProgramIcon()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Opens at the size it is laid out for, which is also its smallest.
    resize(TwipsToPixels(15015), TwipsToPixels(7470));
    setMinimumSize(size());
    setFont(WindowFont());

    // The three controls in the list's rectangle are stacked: the list in front, then the wait
    // panel, then the analysing panel. Later siblings lie in front of earlier ones.
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipsRect(120, 120, 10455, 6735));
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Window);
    auto* analysing = new QLabel(QStringLiteral("Анализ отчета... "), Picture1);
    analysing->setObjectName(QStringLiteral("Label1"));
    analysing->setFont(PanelLabelFont());
    analysing->setGeometry(TwipsRect(4320, 3000, 2295, 375));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(TwipsRect(3720, 3360, 3015, 255));
    ProgressBar1->setTextVisible(false);

    waitplease->setObjectName(QStringLiteral("waitplease"));
    waitplease->setGeometry(TwipsRect(120, 120, 10455, 6735));
    waitplease->setAutoFillBackground(true);
    QPalette white = waitplease->palette();
    white.setColor(QPalette::Window, Qt::white);
    waitplease->setPalette(white);
    auto* wait = new QLabel(QStringLiteral("Пожалуйста, подождите... "), waitplease);
    wait->setObjectName(QStringLiteral("Label3"));
    wait->setFont(PanelLabelFont());
    wait->setGeometry(TwipsRect(3720, 3120, 3735, 375));
    waitplease->hide();

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(TwipsRect(120, 120, 10455, 6735));
    Picture1->raise();
    waitplease->raise();
    ListView1->raise();

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(10680, 120, 4215, 6735));
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons, as in any multi-line box of a dialog; a tab typed here would
    // end up in the .set file.
    Text1->setTabChangesFocus(true);
    // A file dropped on the box opens as a report instead of being typed into it.
    Text1->viewport()->installEventFilter(this);
    setAcceptDrops(true);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(120, 6960, 2535, 375));
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(TwipsRect(2760, 6960, 2535, 375));
    Command3->setEnabled(false);
    undo->setObjectName(QStringLiteral("undo"));
    undo->setGeometry(TwipsRect(5400, 6960, 375, 375));
    undo->setToolTip(QStringLiteral("Отменить фильтр"));
    undo->setEnabled(false);
    filterfile->setObjectName(QStringLiteral("filterfile"));
    filterfile->setGeometry(TwipsRect(6720, 6960, 615, 255));
    filterfile->hide();
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setGeometry(TwipsRect(8040, 6960, 2535, 375));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipsRect(10680, 6960, 4215, 375));
    Command2->setEnabled(false);

    setTabOrder(ListView1, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, undo);
    buildAnalysisControls();
    followGrowth();

    filterLevel_ = std::make_unique<FilterLevel>(*filterfile, *undo);
    levelRecords_ = std::make_unique<LevelRecords>();

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(undo, &QPushButton::clicked, this, &Form1::undo_Click);
    connect(ListView1, &ListView::ColumnClick, this, &Form1::ListView1_ColumnClick);
    connect(ListView1, &ListView::ItemClick, this, [this] { ListView1_ItemClick(); });
    connect(Text1, &QPlainTextEdit::textChanged, this, &Form1::Text1_Change);
}

void Form1::followGrowth()
{
    // The list and the parameter box share the extra width as they share the laid-out width;
    // the panels in the list's rectangle follow the list and keep their captions in the middle.
    const double listShare = double(ListView1->width()) / (ListView1->width() + Text1->width());
    const Growth list{0, listShare, 0, 1};
    const Growth panelCentre{listShare / 2, 0, 0.5, 0};
    const Growth bottomLeft{0, 0, 1, 0};
    const Growth underText{listShare, 0, 1, 0};
    const auto add = [this](QWidget* widget, Growth growth) {
        growing_.push_back({widget, widget->geometry(), growth});
    };
    using Widgets = std::initializer_list<QWidget*>;
    for (QWidget* widget : Widgets{ListView1, waitplease, Picture1})
        add(widget, list);
    for (QWidget* panel : Widgets{waitplease, Picture1}) {
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            add(child, panelCentre);
    }
    add(Text1, {listShare, 1 - listShare, 0, 1});
    for (QWidget* button : Widgets{Command1, Command3, undo, Command5, Command4, filterfile})
        add(button, bottomLeft);
    add(Command2, underText);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    const QSize extra = event->size() - minimumSize();
    for (const GrowingControl& control : growing_)
        control.widget->setGeometry(GrownRect(control.designed, control.growth, extra));
    QWidget::resizeEvent(event);
}

Form1::CommandScope::CommandScope(Form1& form)
    : running_(form.commandRunning_), buttons_{form.Command1, form.Command2, form.Command3,
                                               form.Command4, form.undo,     form.Command5}
{
    running_ = true;
    form.ListView1->Store().RestartEventInterval();
}

void Form1::startUp()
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

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString Form1::vbGetLocaleInfo(qint32 lcInfoType) const
{
    if (lcInfoType != LocaleDecimalSeparator)
        return {};
    return UserSeparatorIfUnset(services_.decimalSeparator).left(1);
}

QString Form1::ParameterBoxText() const
{
    if (fullParameterText_)
        return DisplayForm(*fullParameterText_);
    // The raw text keeps every character (the plain form turns no-break spaces into blanks).
    return FromEditorText(Text1->document()->toRawText());
}

void Form1::showParameterText(const QString& parameterText)
{
    ParameterBoxContent content = ParameterBoxContentOf(parameterText);
    // Set before the text, so the change handler already sees the box as it will be.
    fullParameterText_ = content.shortened ? std::optional(parameterText) : std::nullopt;
    Text1->setReadOnly(content.shortened);
    Text1->setPlainText(content.editorText);
}

void Form1::Command1_Click()
{
    if (commandRunning_)
        return;
    {
        const CommandScope scope(*this);
        analysisBusy();
        ReportHost host(*this);
        LoadReport(*services_.dialog, ListView1->Store(), *ListView1, host);
    }
    parameterBoxFollowsList();
    analysisFollow();
}

bool Form1::OpenReport(const QString& path)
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
        analysisBusy();
        ReportHost host(*this);
        LoadReportFile(path, ListView1->Store(), *ListView1, host);
    }
    parameterBoxFollowsList();
    analysisFollow();
    return true;
}

void Form1::Command2_Click()
{
    if (commandRunning_)
        return;
    const SaveOutcome outcome = SaveSettings(
        *services_.dialog, ListView1->Store(), *ListView1, ParameterBoxText(), decimalSeparator(),
        loadedReport_.kind == LoadedReport::XmlExport ? SetFileForm::Utf16 : SetFileForm::Cp1251);
    if (outcome.kind == SaveOutcome::Failed) {
        services_.showWarning(QStringLiteral("Не удалось записать файл настроек\n%1\n\n%2")
                                  .arg(outcome.path, outcome.error));
    }
}

void Form1::Command3_Click()
{
    if (commandRunning_)
        return;
    bool stepped = false;
    QString problem;
    Form2 dialog(
        this,
        [this, &stepped, &problem](int columnChoice, int comparison, const QString& threshold) {
            const CommandScope scope(*this);
            LevelKeeping keeping(*this);
            const FilterStepOutcome outcome =
                FilterStep(ListView1->Store(), *filterLevel_, services_.programFolder,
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
    if (stepped) {
        parameterBoxFollowsList();
        analysisFollow();
    }
    // Told once the dialog is gone, over the list it speaks of.
    if (!problem.isEmpty())
        services_.showWarning(problem);
}

void Form1::Command4_Click()
{
    // Its modal box would hold a running load until it closed.
    if (commandRunning_)
        return;
    Form3 dialog(this, ProgramIcon(), services_.clock, services_.openUrl);
    dialog.exec();
}

void Form1::undo_Click()
{
    if (commandRunning_)
        return;
    std::optional<QString> problem;
    {
        const CommandScope scope(*this);
        analysisBusy();
        const std::optional<qint64> before = filterLevel_->Level(decimalSeparator());
        quint64 digest = 0;
        problem = StepBack(
            ListView1->Store(), [this](bool shown) { ListView1->SetVisible(shown); }, *filterLevel_,
            *waitplease, services_.programFolder, decimalSeparator(), [this] { letEventsRun(); },
            &digest);
        const std::optional<qint64> after = filterLevel_->Level(decimalSeparator());
        if (!problem && before && after && *after < *before) {
            loadedReport_.records =
                levelRecords_->Restore(*after, ListView1->Store(), loadedReport_.records, digest);
        }
    }
    parameterBoxFollowsList();
    analysisFollow();
    if (problem)
        services_.showWarning(*problem);
}

void Form1::ListView1_ColumnClick(int column)
{
    if (commandRunning_)
        return;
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
    analysisReordered();
}

void Form1::ListView1_ItemClick()
{
    showSelectedRowParameters();
    analysisSelectionFollow();
}

std::optional<Form1::ShownRecord> Form1::selectedRecord() const
{
    const std::optional<int> row = ListView1->SelectedItem();
    if (!row || !loadedReport_.records)
        return std::nullopt;
    return ShownRecord{loadedReport_.records.get(), ListView1->Store().RowOrigin(*row)};
}

void Form1::showSelectedRowParameters()
{
    // Each row shows its own record's parameters, whatever its pass number.
    shownRecord_ = selectedRecord();
    showParameterText(shownRecord_ ? shownRecord_->records->ParameterText(shownRecord_->record)
                                   : QString());
}

void Form1::parameterBoxFollowsList()
{
    const std::optional<ShownRecord> selected = selectedRecord();
    if (selected != shownRecord_ || (!selected && !Text1->document()->isEmpty()))
        showSelectedRowParameters();
}

Form1::LevelKeeping::LevelKeeping(Form1& form)
    : form_(form), level_(form.filterLevel_->Level(form.decimalSeparator())),
      origins_(form.ListView1->Store().RowOrigins())
{
}

Form1::LevelKeeping::~LevelKeeping()
{
    const std::optional<qint64> now = form_.filterLevel_->Level(form_.decimalSeparator());
    if (level_ && now && *now > *level_)
        form_.levelRecords_->Keep(*level_, std::move(origins_), digest_);
}

void Form1::Text1_Change()
{
    Command2->setEnabled(SaveCommandEnabled(Text1->toPlainText(), ListView1->Store().Count()));
}

void Form1::sortByPassNumber()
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

void Form1::sortEmptyFiguresLowest()
{
    // The terminal's export leaves a figure empty where a pass has none; its columns still sort.
    if (sorter_)
        sorter_->SetEmptyNumbersLowest(loadedReport_.kind == LoadedReport::XmlExport);
}

void Form1::setProgress(qsizetype maximum, qsizetype value)
{
    // The bar counts in int; a longer text is shown in proportion.
    constexpr qsizetype limit = std::numeric_limits<int>::max();
    if (maximum > limit) {
        value = static_cast<qsizetype>(static_cast<double>(value) / maximum * limit);
        maximum = limit;
    }
    ProgressBar1->setMaximum(static_cast<int>(maximum));
    ProgressBar1->setMinimum(1);
    ProgressBar1->setValue(static_cast<int>(value));
}

bool Form1::letEventsRun()
{
    QCoreApplication::processEvents();
    return !closing_;
}

bool Form1::takesDrop(QDropEvent* event) const
{
    return !commandRunning_ && !DroppedFile(event->mimeData()).isEmpty();
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (takesDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    // While a load or a step back runs the drop is refused, as a click on the button would be.
    if (!takesDrop(event)) {
        event->ignore();
        return;
    }
    const QString path = DroppedFile(event->mimeData());
    event->acceptProposedAction();
    OpenReport(path);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedFile(drag->mimeData()).isEmpty())
                break; // text goes into the box as before
            if (takesDrop(drag))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DroppedFile(drop->mimeData()).isEmpty())
                break;
            dropEvent(drop);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing is never refused, also in the middle of a load: the load sees closing_ and stops.
    // A sort or filter step that lets events run finishes first; the list is not pulled from
    // under it.
    if (!commandRunning_)
        ListView1->Store().Clear();
    closing_ = true;
    event->accept();
    QCoreApplication::quit();
}

} // namespace vantrel
