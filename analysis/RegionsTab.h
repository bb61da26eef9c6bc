#pragma once

#include "analysis/ResultTable.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;

namespace vantrel {

// "Области": the robust regions of the chosen figure over the rows shown, a slider for the level
// a pass's score must reach (0 to 1), a note under the table, "Условия по области" and
// "Следующая оптимизация…" with "Шаг вдвое мельче". Shows what it is given and tells through
// its signals what the user asked for; the region a request is about is a row of the table
// (0 for the first), -1 when none is chosen.
class RegionsTab : public QWidget {
    Q_OBJECT
public:
    explicit RegionsTab(QWidget* parent = nullptr);

    // The level as the slider holds it, in hundredths.
    double Level() const;
    void SetLevel(double level);
    // The mark the level's value beside the slider is written with.
    void SetDecimalSeparator(const QString& separator);

    // The regions table and the note under it; no region is chosen afterwards.
    void SetResult(const ResultTable& table, const QString& note);
    void SetComputing();
    // The note alone (it follows the region chosen).
    void SetNote(const QString& note);
    // The line about the settings file last saved (how many passes, the plateau's note).
    void SetPlanNote(const QString& note);

    const ResultTable& Table() const { return table_; }
    int ChosenRegion() const;
    void ChooseRegion(int region);
    QString Note() const;
    QString PlanNote() const;
    bool Finer() const;

    QSlider* LevelSlider() const { return level_; }
    QTableWidget* View() const { return view_; }
    QPushButton* ConditionsButton() const { return conditions_; }
    QPushButton* NextButton() const { return next_; }
    QCheckBox* FinerBox() const { return finer_; }

signals:
    void LevelChanged(double level);
    void RegionChosen(int region);
    void ConditionsRequested(int region);
    void NextOptimizationRequested(int region, bool finer);

private:
    void showLevel();

    ResultTable table_;
    QString separator_ = QStringLiteral(".");

    QSlider* level_ = nullptr;
    QLabel* levelValue_ = nullptr;
    QTableWidget* view_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* conditions_ = nullptr;
    QCheckBox* finer_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* planNote_ = nullptr;
};

} // namespace vantrel
