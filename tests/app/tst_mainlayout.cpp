// The main window's layout: laid out in twips at its smallest size, and following the window
// when the user makes it larger (the list and the parameter box take the room, the buttons
// keep to the bottom edge).
#include "app/Form1.h"
#include "app/WindowGrowth.h"
#include "widgets/ListView.h"
#include "tests/support/TestSupport.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {

class TestMainLayout : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    std::unique_ptr<Form1> makeForm()
    {
        Form1Services services;
        services.dialog = std::make_unique<test::FakeCommonDialog>();
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = folder_.path();
        services.showWarning = [](const QString&) {};
        auto form = std::make_unique<Form1>(std::move(services));
        form->show();
        return form;
    }

    static QList<QPushButton*> buttons(const Form1& form)
    {
        return {form.Command1, form.Command3, form.undo,
                form.Command5, form.Command4, form.Command2};
    }

private slots:
    void edgesSharedByTwoControlsStayShared_data()
    {
        QTest::addColumn<int>("extraWidth");
        for (int extra : {0, 1, 2, 3, 499, 919, 1000})
            QTest::addRow("%d", extra) << extra;
    }

    void edgesSharedByTwoControlsStayShared()
    {
        QFETCH(int, extraWidth);
        const double share = 697.0 / 978.0;
        const QRect left = GrownRect({8, 8, 697, 449}, {0, share, 0, 1}, {extraWidth, 50});
        const QRect right =
            GrownRect({712, 8, 281, 449}, {share, 1 - share, 0, 1}, {extraWidth, 50});
        QCOMPARE(right.left() - left.right(), 712 - (8 + 697) + 1);
        QCOMPARE(right.right(), 712 + 281 - 1 + extraWidth);
        QCOMPARE(left.height(), 499);
        // Never smaller than designed.
        QCOMPARE(GrownRect({8, 8, 697, 449}, {0, share, 0, 1}, {-100, -100}),
                 QRect(8, 8, 697, 449));
    }

    void opensAtItsLaidOutSizePixelForPixel()
    {
        const auto form = makeForm();
        QCOMPARE(form->size(), QSize(1001, 498));
        QCOMPARE(form->minimumSize(), QSize(1001, 498));
        QCOMPARE(form->ListView1->geometry(), QRect(8, 8, 697, 449));
        QCOMPARE(form->Picture1->geometry(), QRect(8, 8, 697, 449));
        QCOMPARE(form->waitplease->geometry(), QRect(8, 8, 697, 449));
        QCOMPARE(form->Text1->geometry(), QRect(712, 8, 281, 449));
        QCOMPARE(form->Command1->geometry(), QRect(8, 464, 169, 25));
        QCOMPARE(form->Command3->geometry(), QRect(184, 464, 169, 25));
        QCOMPARE(form->undo->geometry(), QRect(360, 464, 25, 25));
        QCOMPARE(form->Command5->geometry(), QRect(392, 464, 136, 25));
        QCOMPARE(form->Command4->geometry(), QRect(536, 464, 169, 25));
        QCOMPARE(form->Command2->geometry(), QRect(712, 464, 281, 25));
        QCOMPARE(form->ProgressBar1->geometry(), QRect(248, 224, 201, 17));
    }

    void growsWithTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1500 x 900") << QSize(1500, 900);
        QTest::addRow("taller only") << QSize(1001, 700);
        QTest::addRow("wider only") << QSize(1400, 498);
        QTest::addRow("1920 x 1080") << QSize(1920, 1080);
    }

    void growsWithTheWindow()
    {
        QFETCH(QSize, size);
        const auto form = makeForm();
        form->resize(size);
        QCOMPARE(form->size(), size);
        const QRect list = form->ListView1->geometry();
        const QRect text = form->Text1->geometry();
        // The list and the box fill the window above the buttons, with the margins as laid out.
        QCOMPARE(list.topLeft(), QPoint(8, 8));
        QCOMPARE(text.top(), 8);
        QCOMPARE(text.right(), size.width() - 8 - 1);
        QCOMPARE(text.left() - list.right() - 1, 7);
        QCOMPARE(list.bottom(), size.height() - 41 - 1);
        QCOMPARE(text.height(), list.height());
        // They share the width as laid out.
        QVERIFY(std::abs(list.width() * 978.0 / (list.width() + text.width()) - 697) < 1.5);
        // The panels in the list's rectangle follow it, their captions in the middle.
        QCOMPARE(form->Picture1->geometry(), list);
        QCOMPARE(form->waitplease->geometry(), list);
        const QRect bar = form->ProgressBar1->geometry();
        QVERIFY(std::abs(bar.center().x() - list.width() / 2) <= 2);
        QVERIFY(std::abs(bar.center().y() - list.height() / 2) <= 10);
        // The buttons keep their sizes and keep to the bottom edge; the save button to the box.
        for (QPushButton* button : buttons(*form)) {
            QCOMPARE(button->geometry().bottom(), size.height() - 9 - 1);
            QCOMPARE(button->height(), 25);
        }
        QCOMPARE(form->Command1->geometry(), QRect(8, size.height() - 34, 169, 25));
        QCOMPARE(form->Command4->width(), 169);
        QCOMPARE(form->Command2->geometry(), QRect(text.left(), size.height() - 34, 281, 25));

        // Back to its smallest size, everything is where it was laid out.
        form->resize(1001, 498);
        QCOMPARE(form->ListView1->geometry(), QRect(8, 8, 697, 449));
        QCOMPARE(form->Command2->geometry(), QRect(712, 464, 281, 25));
    }

    void cannotBeMadeSmallerThanLaidOut()
    {
        const auto form = makeForm();
        form->resize(800, 400);
        QCOMPARE(form->size(), QSize(1001, 498));
        QCOMPARE(form->Command2->geometry(), QRect(712, 464, 281, 25));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestMainLayout)
#include "tst_mainlayout.moc"
