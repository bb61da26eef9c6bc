/*
 * Builds settings-file bytes from a list of inputs in one of two layouts. Both functions first
 * join the whole text in list order as one QString and encode it in a last step, so the layout
 * code deals in characters and not in bytes.
 */
#include "setfile/OptimizationSetFile.h"

#include "platform/Cp1251.h"

namespace vantrel {

QByteArray OptimizationSetBytesCp1251(const std::vector<OptimizedInput>& inputs)
{
    QString text;
    for (const OptimizedInput& input : inputs) {
        text += input.name + u'=' + input.value + QStringLiteral("\r\n");
        text += input.name + QStringLiteral(",F=") + (input.optimized ? u'1' : u'0') +
                QStringLiteral("\r\n");
        text += input.name + QStringLiteral(",1=") + input.start + QStringLiteral("\r\n");
        text += input.name + QStringLiteral(",2=") + input.step + QStringLiteral("\r\n");
        text += input.name + QStringLiteral(",3=") + input.stop + QStringLiteral("\r\n");
    }
    return EncodeCp1251(text);
}

QByteArray OptimizationSetBytesUtf16(const std::vector<OptimizedInput>& inputs)
{
    QString text;
    for (const OptimizedInput& input : inputs) {
        text += input.name + u'=' + input.value + QStringLiteral("||") + input.start +
                QStringLiteral("||") + input.step + QStringLiteral("||") + input.stop +
                QStringLiteral("||") + (input.optimized ? u'Y' : u'N') + QStringLiteral("\r\n");
    }
    // An empty list still yields these two bytes.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The low byte goes first: U+0416 is written as 16 04. A character beyond U+FFFF is two
        // units in a QString, and both are written in turn.
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

} // namespace vantrel
