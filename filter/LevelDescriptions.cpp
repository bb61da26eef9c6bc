/*
 * Holds one text per level in a vector whose length is the highest level described, so setting a
 * level first cuts the vector, then pads it, then appends.
 */
#include "filter/LevelDescriptions.h"

#include "filter/FilterStep.h"

#include <array>

namespace vantrel {

void LevelDescriptions::SetLevel(qint64 level, const QString& description)
{
    if (level < 1)
        return;
    // A level far above what a list of rows can reach is no level anybody stepped to.
    constexpr qint64 bound = 1'000'000;
    if (level > bound)
        return;
    // With three texts held, level 2 keeps one and appends, leaving two; with one held, level 4
    // adds two "?" before its own text.
    KeepLevels(level - 1);
    while (qint64(texts_.size()) < level - 1)
        texts_.push_back(QStringLiteral("?"));
    texts_.push_back(description);
}

void LevelDescriptions::KeepLevels(qint64 level)
{
    if (level <= 0) {
        texts_.clear();
        return;
    }
    // Resizes only downwards, as a larger size would append empty texts.
    if (qint64(texts_.size()) > level)
        texts_.resize(std::size_t(level));
}

QStringList LevelDescriptions::Lines() const
{
    QStringList lines;
    lines.reserve(qsizetype(texts_.size()));
    for (std::size_t i = 0; i < texts_.size(); ++i)
        lines.append(QStringLiteral("%1: %2").arg(i + 1).arg(texts_[i]));
    return lines;
}

QString LevelDescriptions::OfFilterDialog(int columnChoice, int comparison,
                                          const QString& threshold)
{
    const QStringList figures = FilterColumnNames();
    const QString figure = columnChoice >= 0 && columnChoice < FilterColumnChoices
                               ? figures[columnChoice]
                               : QStringLiteral("?");
    const QString how = comparison == FilterComparison::Greater ? QStringLiteral("Больше")
                        : comparison == FilterComparison::Less  ? QStringLiteral("Меньше")
                                                                : QStringLiteral("?");
    // All three texts go into one arg call, so a "%1" typed in the threshold is not replaced.
    return QStringLiteral("%1 %2 %3").arg(figure, how, threshold);
}

} // namespace vantrel
