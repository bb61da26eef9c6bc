/*
 * Builds a panel of a level slider, a table of regions, two notes and action buttons, and turns
 * the user's input into signals. The slider's whole-number position is the one place the level is
 * kept; Level and SetLevel convert it to and from a fraction. Results come in through SetResult,
 * which fills the table without emitting, and from then on a row selection goes through
 * ChosenRegion, which decides both the signal's argument and whether the conditions button is
 * enabled. The row number is the region's number, so the view's rows must stay in the order of
 * table_.
 */
#include "analysis/RegionsTab.h"

#include "analysis/ResultTableWidget.h"
#include "analysis/RobustRegions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vantrel {

namespace {

constexpr int LevelSteps = 100; // the slider's hundredths

} // namespace

RegionsTab::RegionsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("regionsTab"));
    auto* layout = new QVBoxLayout(this);

    auto* levelRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Уровень Q:"), this);
    caption->setToolTip(QStringLiteral("Проход входит в область, когда его устойчивость не ниже "
                                       "максимума минус (1 − Q) · |максимум|."));
    levelRow->addWidget(caption);
    level_ = new QSlider(Qt::Horizontal, this);
    level_->setObjectName(QStringLiteral("regionLevel"));
    level_->setRange(0, LevelSteps);
    level_->setSingleStep(1);
    level_->setPageStep(5);
    // Set before valueChanged is connected below, so construction emits no LevelChanged.
    level_->setValue(int(std::lround(DefaultRegionLevel * LevelSteps)));
    level_->setToolTip(caption->toolTip());
    levelRow->addWidget(level_, 1);
    levelValue_ = new QLabel(this);
    levelValue_->setObjectName(QStringLiteral("regionLevelValue"));
    // Room for one digit more than showLevel writes, so the slider beside it keeps its width as
    // the value changes.
    levelValue_->setMinimumWidth(
        levelValue_->fontMetrics().horizontalAdvance(QStringLiteral("0,000")));
    levelRow->addWidget(levelValue_);
    layout->addLayout(levelRow);

    view_ = new QTableWidget(this);
    view_->setObjectName(QStringLiteral("regionsTable"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    layout->addWidget(view_, 1);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("regionsNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    conditions_ = new QPushButton(QStringLiteral("Условия по области"), this);
    conditions_->setObjectName(QStringLiteral("regionConditions"));
    conditions_->setToolTip(QStringLiteral(
        "Диапазоны входов выбранной области становятся условиями окна: тепловая карта и "
        "диаграмма рассеяния покажут её проходы"));
    buttons->addWidget(conditions_);
    buttons->addStretch(1);
    finer_ = new QCheckBox(QStringLiteral("Шаг вдвое мельче"), this);
    finer_->setObjectName(QStringLiteral("regionFiner"));
    buttons->addWidget(finer_);
    next_ = new QPushButton(QStringLiteral("Следующая оптимизация…"), this);
    next_->setObjectName(QStringLiteral("nextOptimization"));
    next_->setToolTip(QStringLiteral(
        "Сохранить файл настроек эксперта с диапазонами входов вокруг выбранной области (без "
        "выбора: области 1)"));
    buttons->addWidget(next_);
    layout->addLayout(buttons);

    planNote_ = new QLabel(this);
    planNote_->setObjectName(QStringLiteral("nextOptimizationNote"));
    planNote_->setWordWrap(true);
    layout->addWidget(planNote_);

    showLevel();
    conditions_->setEnabled(false);
    next_->setEnabled(false);
    // valueChanged also fires for a change made by code, so SetLevel emits LevelChanged too, but
    // only when the slider's position really moves.
    connect(level_, &QSlider::valueChanged, this, [this] {
        showLevel();
        emit LevelChanged(Level());
    });
    // Losing the selection disables the button but emits nothing; listeners hear only of a row
    // that is chosen.
    connect(view_, &QTableWidget::itemSelectionChanged, this, [this] {
        const int region = ChosenRegion();
        conditions_->setEnabled(region >= 0);
        if (region >= 0)
            emit RegionChosen(region);
    });
    connect(conditions_, &QPushButton::clicked, this, [this] {
        if (ChosenRegion() >= 0)
            emit ConditionsRequested(ChosenRegion());
    });
    // Unlike the conditions request, this one may go out with -1, which leaves the choice of
    // region to the receiver.
    connect(next_, &QPushButton::clicked, this,
            [this] { emit NextOptimizationRequested(ChosenRegion(), Finer()); });
}

double RegionsTab::Level() const
{
    return double(level_->value()) / LevelSteps;
}

void RegionsTab::SetLevel(double level)
{
    // Rounds instead of truncating: 0.29 * 100 is slightly below 29 in binary and would otherwise
    // become 28. The slider's range clamps the rest, so 1.2 ends as 1.
    level_->setValue(int(std::lround(level * LevelSteps)));
}

void RegionsTab::SetDecimalSeparator(const QString& separator)
{
    // Only the level's label is rewritten here; the table takes the new mark at the next
    // SetResult.
    separator_ = separator;
    showLevel();
}

void RegionsTab::showLevel()
{
    // QString::number writes a point whatever the locale, so the replacement finds it: position 95
    // gives "0.95", then "0,95" with a comma as separator.
    levelValue_->setText(QString::number(Level(), 'f', 2).replace(u'.', separator_));
}

void RegionsTab::SetResult(const ResultTable& table, const QString& note)
{
    // Stored before anything else because ChosenRegion checks rows against table_, not against the
    // view.
    table_ = table;
    // Keeps the refill and the clearing of the selection from emitting itemSelectionChanged, which
    // would report regions nobody chose. The handler therefore doesn't run, and the conditions
    // button has to be disabled by hand below.
    const QSignalBlocker quiet(view_);
    ShowResultTable(*view_, table_, separator_);
    view_->clearSelection();
    view_->setCurrentItem(nullptr);
    note_->setText(note);
    conditions_->setEnabled(false);
    // Needs rows but no selection, since a request without a chosen region is allowed.
    next_->setEnabled(!table_.rows.empty());
}

// The previous table stays in view under the new note; the next SetResult replaces it and enables
// next_ again if there are rows.
void RegionsTab::SetComputing()
{
    note_->setText(QStringLiteral("Считается…"));
    conditions_->setEnabled(false);
    next_->setEnabled(false);
}

void RegionsTab::SetNote(const QString& note)
{
    note_->setText(note);
}

void RegionsTab::SetPlanNote(const QString& note)
{
    planNote_->setText(note);
}

int RegionsTab::ChosenRegion() const
{
    // Selection is by single whole rows, so the first range's top row is the chosen one. A row
    // past the end of table_ counts as no choice.
    const QList<QTableWidgetSelectionRange> ranges = view_->selectedRanges();
    if (ranges.isEmpty())
        return -1;
    const int row = ranges.first().topRow();
    return row < int(table_.rows.size()) ? row : -1;
}

void RegionsTab::ChooseRegion(int region)
{
    // A region outside the view is ignored and the present selection stays. A valid one is
    // selected as by a click, so a change of selection emits RegionChosen.
    if (region < 0 || region >= view_->rowCount())
        return;
    view_->selectRow(region);
}

QString RegionsTab::Note() const
{
    return note_->text();
}

QString RegionsTab::PlanNote() const
{
    return planNote_->text();
}

bool RegionsTab::Finer() const
{
    return finer_->isChecked();
}

} // namespace vantrel
