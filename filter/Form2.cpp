/*
 * Builds a fixed-size modal dialog from child widgets and leaves the rest to signals. Cancelling
 * goes straight to reject, while OK goes through confirm, which tests the threshold first and then
 * either shows the warning label or calls the handler and accepts. The label starts hidden and the
 * next edit hides it again.
 */
#include "filter/Form2.h"

#include "filter/FilterStep.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>

namespace vantrel {

namespace {

// Hands the widget back with its own type, so the const pointer members can be created and named
// within the initializer list.
template <typename Widget> Widget* Named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

Form2::Form2(QWidget* parent, OkHandler onOk, QString decimalSeparator)
    : QDialog(parent), Combo1(Named(new QComboBox(this), QStringLiteral("Combo1"))),
      Combo2(Named(new QComboBox(this), QStringLiteral("Combo2"))),
      Text1(Named(new QLineEdit(this), QStringLiteral("Text1"))),
      Command1(Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("Command1"))),
      Command2(Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command2"))),
      Label1(Named(new QLabel(this), QStringLiteral("Label1"))), onOk_(std::move(onOk)),
      decimalSeparator_(std::move(decimalSeparator))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Фильтр"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsRect(0, 0, 6030, 1170).size());
    setModal(true);

    Combo1->addItems(FilterColumnNames());
    Combo2->addItems({QStringLiteral("Больше"), QStringLiteral("Меньше")});
    Combo1->setEditable(false);
    Combo2->setEditable(false);
    Combo1->setCurrentIndex(0);
    Combo2->setCurrentIndex(0);

    // Positions are in twips within the 6030 by 1170 form. Combo1 ends at 120 + 2175 = 2295, 105
    // short of Combo2; Text1 ends at 3960 + 1935 = 5895, the same right edge as Command1.
    Combo1->setGeometry(TwipsRect(120, 120, 2175, 315));
    Combo2->setGeometry(TwipsRect(2400, 120, 1455, 315));
    Text1->setGeometry(TwipsRect(3960, 120, 1935, 315));
    Command1->setGeometry(TwipsRect(4560, 600, 1335, 375));
    Command2->setGeometry(TwipsRect(3120, 600, 1335, 375));
    // Left of the buttons, under the threshold's row; empty until a threshold is refused.
    Label1->setGeometry(TwipsRect(120, 630, 2895, 315));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette warning = Label1->palette();
    warning.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    Label1->setPalette(warning);
    Label1->hide();

    Command2->setDefault(true);
    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    Combo1->setFocus(Qt::OtherFocusReason);

    // Esc and the close box reject the dialog as the cancel button does.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to confirm rather than accept, so that a refused threshold can keep the dialog
    // open.
    connect(Command2, &QPushButton::clicked, this, &Form2::confirm);
    // textEdited fires for the user's typing only, not for setText from code.
    connect(Text1, &QLineEdit::textEdited, Label1, &QLabel::hide);
}

void Form2::confirm()
{
    const QString threshold = Text1->text();
    if (!FilterThreshold(threshold, decimalSeparator_)) {
        // A threshold that cannot be read would remove every row: nothing is filtered.
        Label1->setText(threshold.trimmed().isEmpty() ? QStringLiteral("Введите порог")
                                                      : QStringLiteral("Порог — не число"));
        Label1->show();
        Text1->setFocus(Qt::OtherFocusReason);
        Text1->selectAll();
        return;
    }
    // The handler runs before accept, while the dialog is still open; an empty handler is skipped,
    // since calling an empty std::function throws.
    if (onOk_)
        onOk_(Combo1->currentIndex(), Combo2->currentIndex(), Text1->text());
    accept();
}

} // namespace vantrel
