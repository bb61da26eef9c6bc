/*
 * Drives the filter dialog through Qt Test the way a user would, with keys, clicks and the close
 * box, and checks what reaches the caller. Every test builds its own dialog, so nothing carries
 * over between tests. A slot ending in _data fills a table, and the slot of the same name then
 * runs once per row and reads it with QFETCH. Where a callback is passed, it writes into locals of
 * the test, which show whether OK went through and with what.
 */
#include "filter/Form2.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>
#include <tuple>

using namespace vantrel;

namespace {

using Choices = std::tuple<int, int, QString>;

// Reads the entries in display order, so comparing the result checks their number, wording and
// order together.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsItemsAndFirstChoices();
    void layoutInPixels();
    void tabOrder();
    void okHandsOverTheChoices_data();
    void okHandsOverTheChoices();
    void eitherDecimalMarkIsTaken_data();
    void eitherDecimalMarkIsTaken();
    void unreadableThresholdIsRefused_data();
    void unreadableThresholdIsRefused();
    void closingWithoutOk_data();
    void closingWithoutOk();
    void modalRunEndsOnEsc();
    void eachOpeningStartsFresh();
    void centredOverTheMainWindow();
};

void TestForm2::opensWithItsItemsAndFirstChoices()
{
    // No callback is given, because this test never presses OK.
    Form2 dialog(nullptr, {});
    QCOMPARE(dialog.objectName(), QStringLiteral("Form2"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Фильтр"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.Combo1->objectName(), QStringLiteral("Combo1"));
    QCOMPARE(dialog.Combo2->objectName(), QStringLiteral("Combo2"));
    QCOMPARE(dialog.Text1->objectName(), QStringLiteral("Text1"));
    QCOMPARE(dialog.Command1->objectName(), QStringLiteral("Command1"));
    QCOMPARE(dialog.Command2->objectName(), QStringLiteral("Command2"));

    // The order matters as much as the words: the dialog hands over the index, not the text, so
    // moving an entry would silently change which column is filtered.
    QCOMPARE(Items(dialog.Combo1),
             (QStringList{QStringLiteral("Прибыль"), QStringLiteral("Всего сделок"),
                          QStringLiteral("Прибыльность"), QStringLiteral("Матожидания выигрыша"),
                          QStringLiteral("Просадка $"), QStringLiteral("Просадка %")}));
    QCOMPARE(Items(dialog.Combo2),
             (QStringList{QStringLiteral("Больше"), QStringLiteral("Меньше")}));
    QCOMPARE(dialog.Combo1->currentIndex(), 0);
    QCOMPARE(dialog.Combo2->currentIndex(), 0);
    QVERIFY(!dialog.Combo1->isEditable());
    QVERIFY(!dialog.Combo2->isEditable());
    QCOMPARE(dialog.Text1->text(), QString());
    QCOMPARE(dialog.Command1->text(), QStringLiteral("Отмена"));
    QCOMPARE(dialog.Command2->text(), QStringLiteral("OK"));
    // The default button is what Enter triggers from the other fields; okHandsOverTheChoices
    // relies on it.
    QVERIFY(dialog.Command2->isDefault());
    QVERIFY(!dialog.Command1->isDefault());
}

void TestForm2::layoutInPixels()
{
    Form2 dialog(nullptr, {});
    // Equal minimum and maximum sizes are what stop the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), QSize(402, 78));
    QCOMPARE(dialog.maximumSize(), QSize(402, 78));
    // The fields leave 7 pixels between them: this box covers x 8 to 152 and the next starts at
    // 160.
    QCOMPARE(dialog.Combo1->geometry(), QRect(8, 8, 145, 21));
    QCOMPARE(dialog.Combo2->geometry(), QRect(160, 8, 97, 21));
    QCOMPARE(dialog.Text1->geometry(), QRect(264, 8, 129, 21));
    // The right edge lines up with the threshold box above: 304 + 89 and 264 + 129 both give 393.
    QCOMPARE(dialog.Command1->geometry(), QRect(304, 40, 89, 25));
    QCOMPARE(dialog.Command2->geometry(), QRect(208, 40, 89, 25));
    // The message shares the row with the buttons and ends at x 200, short of the OK button at
    // 208.
    QCOMPARE(dialog.Label1->geometry(), QRect(8, 42, 193, 21));
    // isHidden() is used because isVisible() is false for any child of a dialog that has not been
    // shown.
    QVERIFY(dialog.Label1->isHidden());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void TestForm2::tabOrder()
{
    Form2 dialog(nullptr, {});
    dialog.show();
    // Until the window is active there is no focus widget, and the checks below would compare
    // against null.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.Combo1);
    // Starts after Combo1 and ends on it, so five Tabs prove the chain closes. Cancel comes before
    // OK although it stands to the right of it.
    const QList<QWidget*> order{dialog.Combo2, dialog.Text1, dialog.Command1, dialog.Command2,
                                dialog.Combo1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestForm2::okHandsOverTheChoices_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Enter in the threshold") << 0;
    QTest::newRow("Enter on a drop-down list") << 1;
    QTest::newRow("OK clicked") << 2;
}

void TestForm2::okHandsOverTheChoices()
{
    QFETCH(int, how);
    // Empty means the callback never ran, which zeros in a plain tuple could not tell apart from
    // the first choices.
    std::optional<Choices> handed;
    int calls = 0;
    // The lambda holds references to handed and calls, so both are declared before the dialog and
    // outlive it.
    Form2 dialog(nullptr, [&](int column, int comparison, const QString& threshold) {
        ++calls;
        handed = Choices{column, comparison, threshold};
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Two different indexes, neither of them the initial 0, so swapped arguments or ignored
    // choices would show up.
    dialog.Combo1->setCurrentIndex(3);
    dialog.Combo2->setCurrentIndex(1);
    dialog.Text1->setFocus();
    QTest::keyClicks(dialog.Text1, QStringLiteral("-1,5"));
    switch (how) {
    case 0:
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
        break;
    case 1:
        // Enter sent to a drop-down list must still reach the default button.
        dialog.Combo2->setFocus();
        QTest::keyClick(dialog.Combo2, Qt::Key_Return);
        break;
    default:
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
        break;
    }

    QCOMPARE(calls, 1);
    // The threshold arrives as the text typed, comma included, not as a converted number.
    QCOMPARE(handed, std::optional<Choices>(Choices{3, 1, QStringLiteral("-1,5")}));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());
}

void TestForm2::eitherDecimalMarkIsTaken_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("threshold");
    // Row names give the locale's decimal mark first, then the mark typed.
    QTest::newRow(", locale, .") << QStringLiteral(",") << QStringLiteral("1.5");
    QTest::newRow(", locale, ,") << QStringLiteral(",") << QStringLiteral("-1,5");
    QTest::newRow(". locale, ,") << QStringLiteral(".") << QStringLiteral("1,5");
    QTest::newRow("locale unread") << QString() << QStringLiteral("7");
}

void TestForm2::eitherDecimalMarkIsTaken()
{
    QFETCH(QString, separator);
    QFETCH(QString, threshold);
    std::optional<Choices> handed;
    Form2 dialog(
        nullptr,
        [&](int column, int comparison, const QString& text) {
            handed = Choices{column, comparison, text};
        },
        separator);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.Text1->setFocus();
    QTest::keyClicks(dialog.Text1, threshold);
    QTest::keyClick(dialog.Text1, Qt::Key_Return);
    // The lists were not touched, hence 0 and 0. The text is not rewritten to the locale's mark:
    // 1.5 under a comma locale stays 1.5.
    QCOMPARE(handed, std::optional<Choices>(Choices{0, 0, threshold}));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());
}

void TestForm2::unreadableThresholdIsRefused_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("how"); // 0 Enter, 1 OK clicked
    const QString empty = QStringLiteral("Введите порог");
    const QString noNumber = QStringLiteral("Порог — не число");
    QTest::newRow("empty, Enter") << QString() << empty << 0;
    QTest::newRow("empty, OK") << QString() << empty << 1;
    // Blanks count as empty, so the user is asked for a threshold rather than told it is not a
    // number.
    QTest::newRow("blanks") << QStringLiteral("  ") << empty << 0;
    QTest::newRow("no number") << QStringLiteral("abc") << noNumber << 1;
    // The comma is not taken as a thousands separator, so this is not read as 1000.5.
    QTest::newRow("two marks") << QStringLiteral("1,000.5") << noNumber << 0;
    // A leading number is not enough: the 5 is not accepted with the rest dropped.
    QTest::newRow("number and text") << QStringLiteral("5 руб") << noNumber << 1;
}

void TestForm2::unreadableThresholdIsRefused()
{
    QFETCH(QString, threshold);
    QFETCH(QString, word);
    QFETCH(int, how);
    int calls = 0;
    // The decimal mark is fixed here so that the outcome does not depend on the machine's locale.
    Form2 dialog(
        nullptr, [&](int, int, const QString&) { ++calls; }, QStringLiteral(","));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.Label1->objectName(), QStringLiteral("Label1"));
    QVERIFY(dialog.Label1->isHidden());
    dialog.Text1->setFocus();
    dialog.Text1->setText(threshold);
    if (how == 0)
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
    else
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);

    // No step, the dialog stays open, the word beside the box, the threshold ready to retype.
    QCOMPARE(calls, 0);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog nobody has answered, so this counts only together
    // with the visibility check above.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.Label1->isVisible());
    QCOMPARE(dialog.Label1->text(), word);
    QCOMPARE(dialog.Label1->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    QCOMPARE(QApplication::focusWidget(), dialog.Text1);
    // The whole text must be selected, so that the next key replaces it.
    QCOMPARE(dialog.Text1->selectedText(), threshold);

    // Typing takes the word away; a number then goes through.
    QTest::keyClicks(dialog.Text1, QStringLiteral("2.5"));
    QVERIFY(dialog.Label1->isHidden());
    QTest::keyClick(dialog.Text1, Qt::Key_Return);
    // One in total: the refused attempt added nothing.
    QCOMPARE(calls, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestForm2::closingWithoutOk_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Esc") << 0;
    QTest::newRow("Cancel clicked") << 1;
    QTest::newRow("close box") << 2;
}

void TestForm2::closingWithoutOk()
{
    QFETCH(int, how);
    int calls = 0;
    Form2 dialog(nullptr, [&](int, int, const QString&) { ++calls; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A valid threshold is entered first, so a silent callback is due to the way of closing and
    // not to a refusal.
    QTest::keyClicks(dialog.Text1, QStringLiteral("5"));
    switch (how) {
    case 0:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case 1:
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        break;
    default:
        // close() returns true only if the dialog agreed to close.
        QVERIFY(dialog.close());
        break;
    }
    QCOMPARE(calls, 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isHidden());
}

void TestForm2::modalRunEndsOnEsc()
{
    int calls = 0;
    Form2 dialog(nullptr, [&](int, int, const QString&) { ++calls; });
    // exec() blocks, so the key press is queued beforehand and runs once the dialog's own event
    // loop has started.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(calls, 0);
}

void TestForm2::eachOpeningStartsFresh()
{
    QWidget window;
    std::optional<Choices> handed;
    const auto open = [&] {
        // Created on the heap because WA_DeleteOnClose lets the dialog delete itself; for the same
        // reason first is not touched after its OK.
        auto* dialog = new Form2(&window, [&](int column, int comparison, const QString& text) {
            handed = Choices{column, comparison, text};
        });
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    };

    Form2* first = open();
    first->Combo1->setCurrentIndex(5);
    first->Combo2->setCurrentIndex(1);
    first->Text1->setText(QStringLiteral("12"));
    // click() presses the button directly, so the dialog need not be shown or active.
    first->Command2->click();
    QCOMPARE(handed, std::optional<Choices>(Choices{5, 1, QStringLiteral("12")}));

    Form2* second = open();
    // The first dialog was left at 5, 1 and 12; none of it may reach the second, though both share
    // a parent.
    QCOMPARE(second->Combo1->currentIndex(), 0);
    QCOMPARE(second->Combo2->currentIndex(), 0);
    QCOMPARE(second->Text1->text(), QString());
    QVERIFY(second->Label1->isHidden());
    second->Text1->setText(QStringLiteral("3"));
    second->Command2->click();
    QCOMPARE(handed, std::optional<Choices>(Choices{0, 0, QStringLiteral("3")}));
}

void TestForm2::centredOverTheMainWindow()
{
    QWidget window;
    window.setGeometry(100, 80, 1001, 498);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Form2 dialog(&window, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Frames are compared, title bars included, which is why both windows must be on screen first.
    const QPoint offset = dialog.frameGeometry().center() - window.frameGeometry().center();
    // Allows for rounding: 1001 - 402 leaves 599, which has no whole half. An offset of 1, 1
    // passes and 2, 1 fails.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
