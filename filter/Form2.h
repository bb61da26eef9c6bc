#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

// The filter dialog "Фильтр": which figure (Combo1), greater or less (Combo2), and the threshold
// as typed (Text1). It is made anew for each opening and shown modally, so it always starts at
// "Прибыль", "Больше" and an empty threshold, and it keeps nothing once closed.
//
// "OK" (Command2, the default button: Enter) hands the three choices to onOk and closes the
// dialog whatever onOk did, when the threshold reads as a number (FilterThreshold). An empty
// threshold or one that is no number is refused: onOk is not called, the dialog stays open with
// the threshold selected, and a red word beside the box (Label1) says what is wrong until the
// threshold is edited. "Отмена" (Command1, the cancel button: Esc) and the close box close it
// without calling onOk.
class Form2 : public QDialog {
    Q_OBJECT
public:
    // onOk gets the Combo1 index (0 to 5), the Combo2 index (0 or 1) and Text1's text.
    using OkHandler =
        std::function<void(int columnChoice, int comparison, const QString& threshold)>;

    // The threshold is read with the decimal separator given (the user's), "." or ",".
    Form2(QWidget* parent, OkHandler onOk, QString decimalSeparator = {});

    QComboBox* const Combo1;
    QComboBox* const Combo2;
    QLineEdit* const Text1;
    QPushButton* const Command1;
    QPushButton* const Command2;
    QLabel* const Label1;

private:
    void confirm();

    OkHandler onOk_;
    QString decimalSeparator_;
};

} // namespace vantrel
