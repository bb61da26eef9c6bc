#pragma once

#include <QRect>

namespace vantrel {

// The windows' layouts are given in twips, as they were first drawn: at 96 dots per inch a pixel
// is 15 twips.
inline constexpr int TwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips)
{
    return twips / TwipsPerPixel;
}

constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

} // namespace vantrel
