#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class QAbstractButton;
class QLabel;

namespace vantrel {

// The number of filter steps in force on the shown list, 0 for the list as loaded. It lives as
// the caption of the main window's hidden label `filterfile`, in plain digits, and every change of
// it rules on the "<" button `undo`: enabled while the level is above 0, disabled at 0.
//
// The label and the button belong to the main window and must outlive this object. Nothing but
// this object writes the label's caption.
class FilterLevel {
public:
    FilterLevel(QLabel& filterfile, QAbstractButton& undo);
    FilterLevel(const FilterLevel&) = delete;
    FilterLevel& operator=(const FilterLevel&) = delete;

    // The caption exactly as it stands; the step back names the snapshot it reads after it.
    QString Caption() const;
    // Writes the caption and applies the rule to `undo`: a caption read as a number above 0
    // enables it, one read as 0 disables it, any other caption leaves it as it is.
    void SetCaption(const QString& caption, QStringView decimalSeparator);

    // The caption read as a locale number; nothing when it is no number.
    std::optional<double> Value(QStringView decimalSeparator) const;
    // The caption as a count of steps: a whole number of 0 or more, or nothing.
    std::optional<qint64> Level(QStringView decimalSeparator) const;
    // Writes the level as its locale text (plain digits) and applies the rule.
    void SetLevel(qint64 level, QStringView decimalSeparator);

private:
    QLabel& filterfile_;
    QAbstractButton& undo_;
};

} // namespace vantrel
