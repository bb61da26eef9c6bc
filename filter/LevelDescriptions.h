#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vantrel {

// What narrowed the list at each filter level above 0, in words ("Прибыль Больше 0",
// "TakeProfit 20…50, Сделок ≥ 100"). The main window owns one; the filter dialog and the
// analysis window describe the step they take, the step back and a load cut it back to the level
// in force. Level L's description is entry L - 1.
class LevelDescriptions {
public:
    // The description of the step that raised the list to `level` (1 or more). Descriptions of
    // levels at or above it (stepped back from, then stepped over) are dropped first; a gap below
    // it (a level described by nobody) is filled with "?".
    void SetLevel(qint64 level, const QString& description);
    // Keeps the descriptions of levels 1 to level and drops the rest; 0 or less drops all.
    void KeepLevels(qint64 level);
    int Count() const { return int(texts_.size()); }
    // "1: Прибыль Больше 0", one line per level, the lowest first.
    QStringList Lines() const;
    // How the filter dialog's choice reads: "<figure> <Больше|Меньше> <threshold as typed>".
    static QString OfFilterDialog(int columnChoice, int comparison, const QString& threshold);

private:
    std::vector<QString> texts_;
};

} // namespace vantrel
