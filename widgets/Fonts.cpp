/*
 * Builds a font from an ordered family list, with a sans-serif style hint for when neither family
 * is installed.
 */
#include "widgets/Fonts.h"

#include <QStringList>

namespace vantrel {

QFont SansSerifFont(qreal pointSize)
{
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace vantrel
