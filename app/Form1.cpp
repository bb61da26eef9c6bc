#include "app/Form1.h"

#include "app/AnalysisLink.h"
#include "app/ListCommands.h"
#include "setfile/ParameterText.h"
#include "setfile/SetFile.h"
#include "passes/PassRecords.h"
#include "widgets/EnabledHold.h"
#include "widgets/Fonts.h"
#include "widgets/ListView.h"
#include "platform/Twips.h"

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

} // namespace

QPixmap ProgramIcon()
{
    InitAppResources();
    return QPixmap(QStringLiteral(":/vantrel/icon.png"));
}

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

    commands_ = std::make_unique<ListCommands>(
        ListCommandsParts{*this, *ListView1, *waitplease, *filterfile, *undo, ProgramIcon(),
                          [this] { return ParameterBoxText(); },
                          [this] { return Command2->isEnabled(); }},
        services_);
    // The window's own followers go first: the parameter box is in step before the analysis
    // window, which the link connects as it is made, hears of a change.
    connect(commands_.get(), &ListCommands::BusyChanged, this, &Form1::holdButtons);
    connect(commands_.get(), &ListCommands::ListChanged, this, &Form1::parameterBoxFollowsList);
    connect(commands_.get(), &ListCommands::SelectionChanged, this,
            &Form1::showSelectedRowParameters);
    connect(commands_.get(), &ListCommands::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(commands_.get(), &ListCommands::ProgressChanged, this, &Form1::setProgress);
    connect(commands_.get(), &ListCommands::FilterEnabled, this,
            [this] { Command3->setEnabled(true); });
    analysisLink_ = std::make_unique<AnalysisLink>(*commands_, *Command5, *this, services_);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(undo, &QPushButton::clicked, this, &Form1::undo_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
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

void Form1::startUp()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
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

const std::shared_ptr<const PassRecords>& Form1::Records() const
{
    return commands_->Records();
}

const LoadedReport& Form1::Loaded() const
{
    return commands_->Loaded();
}

const uSc_ListView_Xtended_Sort* Form1::Sorter() const
{
    return commands_->Sorter();
}

bool Form1::CommandRunning() const
{
    return commands_->Running();
}

AnalysisWindow* Form1::Analysis() const
{
    return analysisLink_->Window();
}

const LevelDescriptions& Form1::Levels() const
{
    return commands_->Levels();
}

void Form1::Command1_Click()
{
    commands_->Load();
}

bool Form1::OpenReport(const QString& path)
{
    return commands_->OpenReport(path);
}

void Form1::Command2_Click()
{
    commands_->Save();
}

void Form1::Command3_Click()
{
    commands_->FilterStep();
}

void Form1::Command4_Click()
{
    commands_->About();
}

void Form1::undo_Click()
{
    commands_->StepBack();
}

void Form1::ListView1_ColumnClick(int column)
{
    commands_->Sort(column);
}

void Form1::ListView1_ItemClick()
{
    commands_->RowClicked();
}

void Form1::holdButtons(bool running)
{
    if (running) {
        buttonHold_ = std::make_unique<EnabledHold>(std::initializer_list<QWidget*>{
            Command1, Command2, Command3, Command4, undo, Command5});
    } else {
        buttonHold_.reset();
    }
}

std::optional<Form1::ShownRecord> Form1::selectedRecord() const
{
    const std::optional<int> row = ListView1->SelectedItem();
    if (!row || !Records())
        return std::nullopt;
    return ShownRecord{Records().get(), ListView1->Store().RowOrigin(*row)};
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

void Form1::Text1_Change()
{
    Command2->setEnabled(SaveCommandEnabled(Text1->toPlainText(), ListView1->Store().Count()));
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

bool Form1::takesDrop(QDropEvent* event) const
{
    return !commands_->Running() && !DroppedFile(event->mimeData()).isEmpty();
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
    commands_->Closing();
    event->accept();
    QCoreApplication::quit();
}

} // namespace vantrel
