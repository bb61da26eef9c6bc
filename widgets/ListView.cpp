#include "widgets/ListView.h"

#include "widgets/Fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vantrel {

namespace {

// The list's column header. A caption stands on the left with the column's header image right of
// it, where a style would put a sort arrow. A column of width 0 has no area of its own to grab,
// so a strip just right of its edge widens it again, also when it is the last column. Whether a
// section resizes because the user drags or double-clicks an edge is told apart from the
// resizing that follows the model, so that only the user's widths go back into the model.
class ListHeader final : public QHeaderView {
public:
    ListHeader(const ListModel& model, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), model_(model)
    {
        setSectionsClickable(true);
        setSectionsMovable(false);
        setHighlightSections(false);
        setStretchLastSection(false);
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Interactive);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool UserResizing() const { return userResizing_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        const QPixmap image = model_.HeaderImage(logicalIndex + 1);
        if (image.isNull() || !rect.isValid()) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;

        painter->save();
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

        // The caption gives up room for the image, so a long caption is cut short before it.
        const QSize imageSize = image.deviceIndependentSize().toSize();
        const int gap = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
        QRect textRect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        textRect.setRight(textRect.right() - imageSize.width() - gap);
        QStyleOptionHeaderV2 label = option;
        label.rect = textRect;
        label.text = painter->fontMetrics().elidedText(option.text, Qt::ElideRight,
                                                       std::max(0, textRect.width()));
        label.textElideMode = Qt::ElideNone;
        if (textRect.width() > 0) {
            style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        }
        const int textWidth =
            label.text.isEmpty() ? 0 : painter->fontMetrics().horizontalAdvance(label.text);
        const int x = textRect.left() + std::clamp(textWidth, 0, std::max(0, textRect.width())) +
                      (label.text.isEmpty() ? 0 : gap);
        const int y = rect.top() + (rect.height() - imageSize.height()) / 2;
        painter->drawPixmap(QRect(QPoint(x, y), imageSize), image);
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            const int hidden = zeroWidthSectionAt(event->position().toPoint().x());
            if (hidden >= 0) {
                widened_ = hidden;
                widenedFrom_ = event->position().toPoint().x();
                event->accept();
                return;
            }
        }
        QHeaderView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int x = event->position().toPoint().x();
        const QScopedValueRollback<bool> resizing(userResizing_, true);
        if (widened_ >= 0) {
            resizeSection(widened_, std::max(0, x - widenedFrom_));
            event->accept();
            return;
        }
        QHeaderView::mouseMoveEvent(event);
        if (event->buttons() == Qt::NoButton && zeroWidthSectionAt(x) >= 0) {
            setCursor(Qt::SplitHCursor);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (widened_ >= 0) {
            widened_ = -1;
            event->accept();
            return;
        }
        QHeaderView::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const int x = event->position().toPoint().x();
        if (zeroWidthSectionAt(x) < 0 && onResizeGrip(x)) {
            // Fits the column to its contents.
            const QScopedValueRollback<bool> resizing(userResizing_, true);
            QHeaderView::mouseDoubleClickEvent(event);
            return;
        }
        // A quick second click on a caption counts as a click of its own, as it would on any
        // button: two quick clicks reverse a sort twice.
        mousePressEvent(event);
    }

private:
    int gripMargin() const
    {
        return style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    }

    int zeroWidthSectionAt(int x) const
    {
        int found = -1;
        for (int visual = 0; visual < count(); ++visual) {
            const int logical = logicalIndex(visual);
            if (isSectionHidden(logical) || sectionSize(logical) != 0) {
                continue;
            }
            const int edge = sectionViewportPosition(logical);
            if (x >= edge && x <= edge + gripMargin()) {
                found = logical;
            }
        }
        return found;
    }

    bool onResizeGrip(int x) const
    {
        const int visual = visualIndexAt(x);
        if (visual < 0) {
            return false;
        }
        const int logical = logicalIndex(visual);
        const int start = sectionViewportPosition(logical);
        return x > start + sectionSize(logical) - gripMargin() ||
               (visual > 0 && x < start + gripMargin());
    }

    const ListModel& model_;
    int widened_ = -1;
    int widenedFrom_ = 0;
    bool userResizing_ = false;
};

// Paints a cell of the list: its background when selected, its one line of text, cut with an
// ellipsis when it does not fit. That is all a cell of this list ever shows (no icons, check
// boxes, fonts or colours of its own), and painting just that takes a fraction of the general
// delegate's time, which asks the model for every role and lays each text out in full: a sort or
// a filter step repaints every visible cell.
class ListCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QPalette::ColorGroup group =
            !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                    : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int margin =
                style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
            const QFontMetrics& metrics = option.fontMetrics;
            const QString shown =
                metrics.horizontalAdvance(text) <= area.width()
                    ? text
                    : metrics.elidedText(text, option.textElideMode, area.width());
            painter->save();
            painter->setClipRect(option.rect);
            painter->setFont(option.font);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            painter->restore();
        }
        if (option.state & QStyle::State_HasFocus) {
            // As the style draws an item view item's focus.
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

} // namespace

ListView::ListView(QWidget* parent) : QTreeView(parent), model_(new ListModel(this))
{
    auto* const listHeader = new ListHeader(*model_, this);
    setHeader(listHeader);
    setModel(model_);

    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setSortingEnabled(false); // the model sorts itself; this also made the header unclickable
    listHeader->setSectionsClickable(true);

    setFont(SansSerifFont(8.25));
    setItemDelegate(new ListCellDelegate(this));

    connect(listHeader, &QHeaderView::sectionClicked, this,
            [this](int section) { emit ColumnClick(section + 1); });
    connect(listHeader, &QHeaderView::sectionResized, this,
            [this, listHeader](int section, int, int size) {
                if (listHeader->UserResizing()) {
                    model_->Store().SetColumnWidth(section + 1, size);
                }
            });

    // The model holds the widths; the header follows it, also where it would fall back to its
    // default sizes (new columns, a reset).
    connect(model_, &ListModel::columnWidthChanged, this,
            [listHeader](int column, int width) { listHeader->resizeSection(column - 1, width); });
    connect(model_, &QAbstractItemModel::columnsInserted, this,
            [this, listHeader](const QModelIndex&, int first, int last) {
                for (int section = first; section <= last; ++section) {
                    listHeader->resizeSection(section, model_->Store().ColumnWidth(section + 1));
                }
            });
    const auto followAllWidths = [this, listHeader] {
        for (int column = 1; column <= model_->Store().ColumnCount(); ++column) {
            listHeader->resizeSection(column - 1, model_->Store().ColumnWidth(column));
        }
    };
    connect(model_, &QAbstractItemModel::modelReset, this, followAllWidths);
    connect(model_, &QAbstractItemModel::layoutChanged, this, followAllWidths);

    // A sort of every row (the model says so by its hint) leaves nothing to lay out; any other
    // change since the last layout does.
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { rowsBeforeLayoutChange_ = model_->Store().Count(); });
    connect(model_, &QAbstractItemModel::layoutChanged, this,
            [this](const QList<QPersistentModelIndex>& parents,
                   QAbstractItemModel::LayoutChangeHint hint) {
                const bool reordered = parents.isEmpty() &&
                                       hint == QAbstractItemModel::VerticalSortHint &&
                                       rowsBeforeLayoutChange_ == model_->Store().Count();
                if (!reordered)
                    changedSinceLayout_ = true;
                onlyReordered_ = reordered && !changedSinceLayout_ &&
                                 rowsAtLastLayout_ == model_->Store().Count();
            });
    // The item view lays out every row again for a change of the headers (a sort arrow at each
    // click); that changes no row, so when the rows did not change either since the last layout
    // there is nothing to lay out, as after a sort.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (!changedSinceLayout_ && rowsAtLastLayout_ == model_->Store().Count())
            onlyReordered_ = true;
    });
    const auto changed = [this] {
        changedSinceLayout_ = true;
        onlyReordered_ = false;
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::columnsInserted, this, changed);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::modelReset, this, changed);
}

void ListView::doItemsLayout()
{
    if (onlyReordered_ && !changedSinceLayout_ && rowsAtLastLayout_ == model_->Store().Count()) {
        onlyReordered_ = false;
        viewport()->update();
        return;
    }
    onlyReordered_ = false;
    QTreeView::doItemsLayout();
    changedSinceLayout_ = false;
    rowsAtLastLayout_ = model_->Store().Count();
}

void ListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles)
{
    // More rows than a screen holds: only the shown ones among them go to the tree view.
    constexpr int kManyRows = 256;
    if (!topLeft.isValid() || !bottomRight.isValid() ||
        bottomRight.row() - topLeft.row() < kManyRows) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // A hidden list paints nothing; finding its shown rows would lay out all of them first (a
    // load writes keys before the list is shown).
    if (!isVisible())
        return;
    const QModelIndex firstShown = indexAt(QPoint(0, 0));
    const QModelIndex lastShown = indexAt(QPoint(0, viewport()->height() - 1));
    const int first = std::max(topLeft.row(), firstShown.isValid() ? firstShown.row() : 0);
    const int last =
        std::min(bottomRight.row(), lastShown.isValid() ? lastShown.row() : model_->rowCount() - 1);
    if (first > last)
        return;
    QTreeView::dataChanged(model_->index(first, topLeft.column()),
                           model_->index(last, bottomRight.column()), roles);
}

std::optional<int> ListView::SelectedItem() const
{
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid()) {
            return range.top() + 1;
        }
    }
    return std::nullopt;
}

void ListView::SetSelected(int index)
{
    if (index < 1 || index > model_->Store().Count()) {
        return;
    }
    const QModelIndex row = model_->index(index - 1, 0);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    scrollTo(row);
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (pressed.isValid() && SelectedItem() == pressed.row() + 1) {
        emit ItemClick(pressed.row() + 1);
    }
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> before = currentRow();
    QTreeView::mouseMoveEvent(event);
    reportChoiceIfMoved(before);
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    // The tree view would copy the one cell the keyboard stands on, which in a list of whole-row
    // selection is mostly the pass number: the user means the row.
    if (event->matches(QKeySequence::Copy)) {
        if (const std::optional<int> row = SelectedItem())
            QGuiApplication::clipboard()->setText(ShownCellsOf(*row));
        event->accept();
        return;
    }
    const std::optional<int> before = currentRow();
    QTreeView::keyPressEvent(event);
    reportChoiceIfMoved(before);
}

void ListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    const std::optional<int> selected = SelectedItem();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    // In place of a removed current row Qt makes a neighbour current and selects it; here the
    // selection goes with its row, and only the current row, where the keyboard starts, moves.
    if (selected && *selected >= start + 1 && *selected <= end + 1) {
        selectionModel()->clearSelection();
    }
}

QString ListView::ShownCellsOf(int index) const
{
    QStringList cells;
    QString scratch;
    for (int column = 1; column <= Store().ColumnCount(); ++column) {
        if (!isColumnHidden(column - 1) && header()->sectionSize(column - 1) > 0)
            cells.append(model_->Store().CellText(index, column, scratch).toString());
    }
    return cells.join(u'\t');
}

std::optional<int> ListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? std::optional<int>(current.row() + 1) : std::nullopt;
}

void ListView::reportChoiceIfMoved(std::optional<int> before)
{
    const std::optional<int> after = currentRow();
    if (after && after != before && SelectedItem() == after) {
        emit ItemClick(*after);
    }
}

} // namespace vantrel
