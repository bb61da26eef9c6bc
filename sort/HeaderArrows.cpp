#include "sort/HeaderArrows.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace vantrel {

namespace {

constexpr int ArrowWidth = 10;
constexpr int ArrowHeight = 9;

const QColor& shadow()
{
    static const QColor colour(128, 128, 128);
    return colour;
}

const QColor& highlight()
{
    static const QColor colour(255, 255, 255);
    return colour;
}

// Paints single-pixel lines on a transparent image of the arrow's size; no antialiasing, so
// every pixel is either a line colour or fully transparent.
template <typename Paint> QPixmap drawArrow(Paint paint)
{
    QImage image(ArrowWidth, ArrowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const auto line = [&painter](const QColor& colour, QPoint from, QPoint to) {
            painter.setPen(QPen(colour, 0));
            painter.drawLine(from, to);
        };
        paint(line);
    }
    return QPixmap::fromImage(image);
}

} // namespace

QList<QPixmap> HeaderArrowImages()
{
    constexpr int right = ArrowWidth - 1;
    constexpr int bottom = ArrowHeight - 1;
    constexpr int middleLeft = ArrowWidth / 2 - 1;
    constexpr int middleRight = ArrowWidth / 2;

    // Apex at the top, base at the bottom: the left slope lies in shadow, the right slope and the
    // base catch the light.
    const QPixmap up = drawArrow([&](const auto& line) {
        line(shadow(), QPoint(middleLeft, 0), QPoint(0, bottom));
        line(highlight(), QPoint(middleRight, 0), QPoint(right, bottom));
        line(highlight(), QPoint(1, bottom), QPoint(right, bottom));
    });
    // Base at the top, apex at the bottom: the top edge and the left slope lie in shadow, the
    // right slope catches the light.
    const QPixmap down = drawArrow([&](const auto& line) {
        line(shadow(), QPoint(0, 0), QPoint(right, 0));
        line(shadow(), QPoint(0, 0), QPoint(middleLeft, bottom));
        line(highlight(), QPoint(right, 1), QPoint(middleRight, bottom));
    });
    return {up, down};
}

} // namespace vantrel
