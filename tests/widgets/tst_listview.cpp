#include "widgets/ListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Moves the mouse with the left button held, as a drag does.
void DragTo(QWidget* widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// The events of a double click as a window system delivers them: press, release, double-click
// in place of the second press, release.
void DoubleClick(QWidget* widget, QPoint position)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, position);
    QMouseEvent second(QEvent::MouseButtonDblClick, position, widget->mapToGlobal(position),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &second);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
}

QList<int> Arguments(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& call : spy) {
        values << call.at(0).toInt();
    }
    return values;
}

// The bounding box of the pixels of one colour in an image, or an empty rectangle.
QRect PixelsOf(const QImage& image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int RowOfText(const ListView& view, const QString& text)
{
    for (int i = 1; i <= view.Store().Count(); ++i) {
        if (view.Store().Text(i) == text) {
            return i;
        }
    }
    return 0;
}

} // namespace

class TestListView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void looksAndBehavesAsAReportList();
    void itemClickFollowsUserMouseAndKeys();
    void itemClickFollowsMouseDrag();
    void noItemClickForProgramChanges();
    void selectionFollowsItsRow();
    void headerShowsImageRightOfCaption();
    void zeroWidthColumnStaysHidden();
    void userCanWidenZeroWidthColumn();
    void widthsGoBothWays();
    void columnClickReportsColumn();
    void reorderedRowsStayWhereTheyAreShown();
    void headerChangesKeepTheRowsWhereTheyAreShown();
    void changesToManyRowsArePaintedWhereShown();
    void copyTakesTheSelectedRowsShownCells();

private:
    QPoint rowCentre(int row) const
    {
        return view_->visualRect(view_->Model().index(row - 1, 0)).center();
    }
    QPoint headerCentre(int column) const
    {
        QHeaderView* header = view_->header();
        return {header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2,
                header->height() / 2};
    }

    std::unique_ptr<ListView> view_;
};

void TestListView::init()
{
    view_ = std::make_unique<ListView>();
    view_->Store().AddColumn(u"Проход"_s);
    view_->Store().AddColumn(u"Прибыль"_s);
    view_->Store().AddColumn(u"Всего сделок"_s);
    view_->Store().AddColumn(u"---Xtra---"_s);
    view_->Store().SetColumnWidth(4, 0);
    std::vector<QStringList> rows;
    for (int i = 1; i <= 40; ++i) {
        rows.push_back({QStringLiteral("r%1").arg(i), QString::number(i * 7 % 40), QString(),
                        QStringLiteral("+%1").arg(100 - i)});
    }
    view_->Store().AddRows(rows);
    view_->resize(500, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TestListView::cleanup()
{
    view_.reset();
}

void TestListView::looksAndBehavesAsAReportList()
{
    QCOMPARE(view_->font().families().first(), u"Liberation Sans"_s);
    QCOMPARE(view_->font().pointSizeF(), 8.25);
    QVERIFY(!view_->rootIsDecorated());
    QCOMPARE(view_->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view_->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view_->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!view_->isSortingEnabled());
    QVERIFY(view_->header()->sectionsClickable());
    QVERIFY(!view_->header()->stretchLastSection());
    QCOMPARE(&view_->Model(), view_->model());
    QCOMPARE(view_->Store().ColumnCount(), 4);
    QCOMPARE(view_->Store().Count(), 40);
    QVERIFY(!view_->SelectedItem());
}

void TestListView::itemClickFollowsUserMouseAndKeys()
{
    QSignalSpy clicks(view_.get(), &ListView::ItemClick);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QCOMPARE(Arguments(clicks), QList<int>{3});
    QCOMPARE(view_->SelectedItem(), 3);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, rowCentre(3)); // the same row again
    QCOMPARE(Arguments(clicks), (QList<int>{3, 3}));

    QTest::keyClick(view_.get(), Qt::Key_Down);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(clicks.last().at(0).toInt(), 4);
    QTest::keyClick(view_.get(), Qt::Key_End);
    QCOMPARE(clicks.last().at(0).toInt(), 40);
    QTest::keyClick(view_.get(), Qt::Key_Home);
    QCOMPARE(clicks.last().at(0).toInt(), 1);
    QCOMPARE(view_->SelectedItem(), 1);
    const int before = clicks.count();
    QTest::keyClick(view_.get(), Qt::Key_Up); // already at the top: nothing moves
    QTest::keyClick(view_.get(), Qt::Key_Right);
    QCOMPARE(clicks.count(), before);
    QTest::keyClick(view_.get(), Qt::Key_PageDown);
    QCOMPARE(clicks.count(), before + 1);
    QVERIFY(clicks.last().at(0).toInt() > 1);
    QCOMPARE(view_->SelectedItem(), clicks.last().at(0).toInt());
    QTest::keyClick(view_.get(), Qt::Key_PageUp);
    QCOMPARE(clicks.last().at(0).toInt(), 1);

    // Below the last row there is nothing to choose.
    view_->Store().RemoveIf([](int i) { return i > 2; });
    const int beforeEmpty = clicks.count();
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {},
                      QPoint(10, view_->viewport()->height() - 5));
    QCOMPARE(clicks.count(), beforeEmpty);
}

void TestListView::itemClickFollowsMouseDrag()
{
    QSignalSpy clicks(view_.get(), &ListView::ItemClick);
    QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, rowCentre(2));
    DragTo(view_->viewport(), rowCentre(5));
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, rowCentre(5));
    QCOMPARE(Arguments(clicks), (QList<int>{2, 5}));
    QCOMPARE(view_->SelectedItem(), 5);
}

void TestListView::noItemClickForProgramChanges()
{
    QSignalSpy clicks(view_.get(), &ListView::ItemClick);
    view_->SetSelected(7);
    QCOMPARE(view_->SelectedItem(), 7);
    QCOMPARE(view_->currentIndex().row(), 6);
    view_->Store().SetSortKey(3);
    view_->Store().SetSorted(true);
    view_->Store().SetSortOrder(1);
    view_->Store().SetSorted(true);
    view_->Store().RemoveIf([](int i) { return i % 3 == 0; });
    view_->Store().Remove(1);
    view_->SetSelected(2);
    view_->SetSelected(1000); // no such row: nothing changes
    QCOMPARE(view_->SelectedItem(), 2);
    view_->Store().Clear();
    QCOMPARE(clicks.count(), 0);
}

void TestListView::selectionFollowsItsRow()
{
    view_->SetSelected(RowOfText(*view_, u"r5"_s));
    // Sorted by the key column, descending: r5 (key +95) moves from row 5 to row 36.
    view_->Store().SetSortKey(3);
    view_->Store().SetSortOrder(0);
    view_->Store().SetSorted(true);
    QCOMPARE(view_->Store().Text(*view_->SelectedItem()), u"r5"_s);
    QCOMPARE(view_->SelectedItem(), 36);
    QCOMPARE(view_->currentIndex().row(), 35);

    view_->Store().RemoveIf([](int i) { return i <= 10; });
    QCOMPARE(view_->SelectedItem(), 26);
    QCOMPARE(view_->Store().Text(26), u"r5"_s);
    view_->Store().Remove(1);
    QCOMPARE(view_->SelectedItem(), 25);
    QCOMPARE(view_->Store().Text(25), u"r5"_s);

    view_->Store().RemoveIf([this](int i) { return view_->Store().Text(i) == u"r5"_s; });
    QVERIFY(!view_->SelectedItem());

    view_->SetSelected(3);
    view_->Store().Remove(3);
    QVERIFY(!view_->SelectedItem());

    view_->SetSelected(2);
    view_->Store().Clear();
    QVERIFY(!view_->SelectedItem());
}

// A sort that only reorders the rows is repainted without laying the rows out again; rows that
// came just before it, with no event between, are laid out all the same. What stands under the
// mouse at each row's place is that row.
void TestListView::reorderedRowsStayWhereTheyAreShown()
{
    std::vector<QStringList> more;
    for (int i = 41; i <= 240; ++i)
        more.push_back({QStringLiteral("r%1").arg(i), QString(), QString(),
                        QStringLiteral("+%1").arg(i % 17)});
    view_->Store().AddRows(more);
    view_->Store().SetSortKey(3);
    view_->Store().SetSortOrder(0);
    view_->Store().SetSorted(true);
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        for (const bool bottom : {false, true}) {
            if (bottom)
                view_->scrollToBottom();
            else
                view_->scrollToTop();
            QCoreApplication::processEvents();
            const int row = bottom ? view_->Store().Count() : 1;
            const QModelIndex under = view_->indexAt(rowCentre(row));
            QCOMPARE(under.row(), row - 1);
            QCOMPARE(under.data().toString(), view_->Store().Text(row));
        }
        view_->SetSelected(7);
        const QString chosen = view_->Store().Text(7);
        // the reversal
        view_->Store().SetSorted(false);
        view_->Store().SetSortOrder(round % 2 == 0 ? 1 : 0);
        view_->Store().SetSorted(true);
        QCOMPARE(view_->Store().Text(*view_->SelectedItem()), chosen);
    }
    QCOMPARE(view_->Store().Count(), 240);
}

// A header's image or caption changes no row, and the view lays none out for it; rows removed,
// added or reordered before or after such a change are laid out all the same: the first and the
// last row are shown where they are, and the list scrolls as far as its rows reach, no farther.
void TestListView::headerChangesKeepTheRowsWhereTheyAreShown()
{
    PassList& list = view_->Store();
    const auto headerChange = [&list] {
        list.SetHeaderImageShown(2, !list.HeaderImageShown(2));
        list.SetSortOrder(list.SortOrder() == 1 ? 0 : 1);
    };
    const std::vector<std::function<void()>> steps{
        headerChange,
        [&] {
            list.RemoveIf([](int index) { return index % 3 == 0; });
            headerChange();
        },
        [&] {
            headerChange();
            list.AddRows({{u"added"_s, u"1"_s, QString(), u"+1"_s}});
        },
        [&] {
            headerChange();
            list.SetSortKey(0);
            list.SetSorted(true);
        },
        [&] {
            list.RemoveIf([](int index) { return index == 1; });
            QCoreApplication::processEvents();
            headerChange();
        },
        headerChange,
    };
    QCoreApplication::processEvents();
    const int fitting = list.Count() - view_->verticalScrollBar()->maximum();
    QVERIFY(fitting > 1 && fitting < list.Count());
    for (std::size_t step = 0; step < steps.size(); ++step) {
        steps[step]();
        for (const bool bottom : {false, true}) {
            if (bottom)
                view_->scrollToBottom();
            else
                view_->scrollToTop();
            QCoreApplication::processEvents();
            const int row = bottom ? list.Count() : 1;
            const QModelIndex under = view_->indexAt(rowCentre(row));
            QVERIFY2(under.row() == row - 1, qPrintable(QString::number(step)));
            QCOMPARE(under.data().toString(), list.Text(row));
        }
        // The list scrolls by rows: as many rows fit at the bottom as at the start.
        QCOMPARE(list.Count() - view_->verticalScrollBar()->maximum(), fitting);
    }
}

// The region a widget is asked to paint, collected from its paint events.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The keys of a whole column written at once, with the key column widened: whatever part of
// the list is shown, every shown cell of the column is painted again.
void TestListView::changesToManyRowsArePaintedWhereShown()
{
    std::vector<QStringList> more;
    for (int i = 41; i <= 2000; ++i)
        more.push_back({QStringLiteral("r%1").arg(i), QString::number(i % 97), QString(), {}});
    view_->Store().AddRows(more);
    view_->Store().SetColumnWidth(4, 160);
    for (const int firstShown : {1, 1000, 1990}) {
        view_->scrollTo(view_->model()->index(firstShown - 1, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        PaintedRegion painted(view_->viewport());
        QCOMPARE(view_->Store().WriteNumberKeys(4, 2, u","_s), view_->Store().Count());
        QCoreApplication::processEvents();
        const QRect viewport = view_->viewport()->rect();
        int cells = 0;
        for (int row = 0; row < view_->Store().Count(); ++row) {
            const QRect cell = view_->visualRect(view_->model()->index(row, 3)) & viewport;
            if (cell.isEmpty())
                continue;
            ++cells;
            QVERIFY2((QRegion(cell) - painted.region).isEmpty(),
                     qPrintable(QString::number(row + 1)));
        }
        QVERIFY(cells > 5);
        // Texts again, for the next round.
        for (int i = 1; i <= view_->Store().Count(); ++i)
            view_->Store().SetSubItems(i, 3, QStringLiteral("t%1").arg(i));
        QCoreApplication::processEvents();
    }
}

void TestListView::headerShowsImageRightOfCaption()
{
    const QColor upColour(0, 255, 0);
    const QColor downColour(0, 0, 255);
    QPixmap up(10, 9);
    up.fill(upColour);
    QPixmap down(10, 9);
    down.fill(downColour);
    view_->SetColumnHeaderIcons({up, down});
    view_->Store().SetColumnWidth(2, 150);
    view_->Store().SetHeaderImageShown(2, true);
    QHeaderView* header = view_->header();

    const int captionEnd = header->sectionViewportPosition(1) +
                           header->fontMetrics().horizontalAdvance(view_->Store().ColumnText(2));
    const int sectionEnd = header->sectionViewportPosition(2);
    QImage shown = header->grab().toImage();
    QRect image = PixelsOf(shown, upColour);
    QCOMPARE(image.size(), QSize(10, 9));
    QVERIFY2(image.left() > captionEnd, qPrintable(QString::number(image.left())));
    QVERIFY(image.right() < sectionEnd);
    QVERIFY(qAbs(image.center().y() - header->height() / 2) <= 1);
    QVERIFY(PixelsOf(shown, downColour).isEmpty());

    view_->Store().SetSortOrder(1);
    shown = header->grab().toImage();
    QVERIFY(PixelsOf(shown, upColour).isEmpty());
    QCOMPARE(PixelsOf(shown, downColour), image);

    view_->Store().SetHeaderImageShown(2, false);
    view_->Store().SetHeaderImageShown(1, true);
    shown = header->grab().toImage();
    image = PixelsOf(shown, downColour);
    QCOMPARE(image.size(), QSize(10, 9));
    QVERIFY(image.right() < header->sectionViewportPosition(1));

    view_->Store().SetSortOrder(5); // no such image
    QVERIFY(PixelsOf(header->grab().toImage(), downColour).isEmpty());

    // A caption too long for its column gives way to the image.
    view_->Store().SetSortOrder(0);
    view_->Store().SetColumnWidth(1, 40);
    image = PixelsOf(header->grab().toImage(), upColour);
    QCOMPARE(image.size(), QSize(10, 9));
    QVERIFY(image.right() < header->sectionViewportPosition(1));
}

void TestListView::zeroWidthColumnStaysHidden()
{
    QHeaderView* header = view_->header();
    view_->Store().SetColumnWidth(1, 150);
    const auto check = [&] {
        QCOMPARE(view_->Store().ColumnCount(), 4);
        QCOMPARE(header->count(), 4);
        QCOMPARE(header->sectionSize(3), 0);
        QVERIFY(!header->isSectionHidden(3));
        QCOMPARE(view_->Store().ColumnWidth(4), 0);
        QCOMPARE(header->sectionSize(0), 150);
        QCOMPARE(view_->Store().ColumnWidth(1), 150);
    };
    check();
    view_->Store().SetSortKey(3);
    view_->Store().SetSorted(true);
    check();
    view_->Store().RemoveIf([](int i) { return i % 2 == 1; });
    check();
    view_->Store().Clear();
    check();
    view_->Store().AddRows({{u"a"_s}, {u"b"_s}});
    check();
    QCOMPARE(view_->Store().Text(1), u"a"_s);
}

void TestListView::userCanWidenZeroWidthColumn()
{
    QHeaderView* header = view_->header();
    const int edge = header->sectionViewportPosition(3);
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 1, y));
    DragTo(header->viewport(), QPoint(edge + 31, y));
    DragTo(header->viewport(), QPoint(edge + 61, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 61, y));
    QCOMPARE(header->sectionSize(3), 60);
    QCOMPARE(view_->Store().ColumnWidth(4), 60);
    QCOMPARE(view_->Store().ColumnWidth(3), header->sectionSize(2)); // the neighbour is left alone
}

void TestListView::widthsGoBothWays()
{
    QHeaderView* header = view_->header();
    view_->Store().SetColumnWidth(2, 77);
    QCOMPARE(header->sectionSize(1), 77);

    // The user drags the right edge of column 1.
    const int edge = header->sectionViewportPosition(1);
    const int y = header->height() / 2;
    const int width = view_->Store().ColumnWidth(1);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 1, y));
    DragTo(header->viewport(), QPoint(edge + 39, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 39, y));
    QCOMPARE(header->sectionSize(0), width + 40);
    QCOMPARE(view_->Store().ColumnWidth(1), width + 40);
    QCOMPARE(view_->Store().ColumnWidth(2), 77);

    // A double click on the right edge of column 2 fits it to its contents.
    DoubleClick(header->viewport(), QPoint(header->sectionViewportPosition(2) - 1, y));
    const int fitted = header->sectionSize(1);
    QVERIFY(fitted != 77);
    QCOMPARE(view_->Store().ColumnWidth(2), fitted);

    // A new column gets the list's default width; the widths last through a reset.
    view_->Store().AddColumn(u"Extra"_s);
    QCOMPARE(header->sectionSize(4), view_->Store().ColumnWidth(5));
    view_->Store().Clear();
    QCOMPARE(header->sectionSize(0), width + 40);
    QCOMPARE(header->sectionSize(1), fitted);
    QCOMPARE(header->sectionSize(3), 0);
}

void TestListView::columnClickReportsColumn()
{
    QSignalSpy columns(view_.get(), &ListView::ColumnClick);
    QSignalSpy items(view_.get(), &ListView::ItemClick);
    view_->SetSelected(3);
    QHeaderView* header = view_->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerCentre(2));
    QCOMPARE(Arguments(columns), QList<int>{2});
    // Two quick clicks are two clicks.
    DoubleClick(header->viewport(), headerCentre(1));
    QCOMPARE(Arguments(columns), (QList<int>{2, 1, 1}));
    QCOMPARE(view_->SelectedItem(), 3);
    QCOMPARE(items.count(), 0);
    QCOMPARE(view_->Store().ColumnWidth(1), header->sectionSize(0));
}

// Ctrl+C copies the whole selected row as the list shows it, a tab between cells, so that it
// pastes into a spreadsheet as one row; the zero-width key column is no cell the user sees.
void TestListView::copyTakesTheSelectedRowsShownCells()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"before"_s);
    QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"before"_s); // no row selected: nothing to copy

    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"r3\t21\t"_s);

    // The cell the keyboard stands on does not matter: the row is copied whole.
    QTest::keyClick(view_.get(), Qt::Key_Right);
    QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"r3\t21\t"_s);
}

QTEST_MAIN(TestListView)
#include "tst_listview.moc"
