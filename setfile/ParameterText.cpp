/*
 * Turns a pass's parameter text into lines to show and converts line breaks on the way into and
 * out of the editor. A row leads to its stored text, DisplayForm splits that at the semicolons,
 * and ParameterBoxContentOf fits it to the box, cutting it first when it is too long.
 * FromEditorText is the way back. The functions share no state.
 */
#include "setfile/ParameterText.h"

#include "passes/PassList.h"
#include "passes/PassTable.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr QChar Cr = u'\r';
constexpr QChar Lf = u'\n';

QString crLf()
{
    return QStringLiteral("\r\n");
}

} // namespace

QString DisplayForm(QStringView parameterText)
{
    // "; " cannot overlap itself, and its replacement holds no ";", so the second pass sees
    // exactly the semicolons that stood without a blank after them.
    QString text = parameterText.toString();
    // The pair has to go first: were the single ";" replaced before it, "A=1; B=2" would keep a
    // blank at the start of its second line.
    text.replace(QStringLiteral("; "), crLf());
    text.replace(u';', crLf());
    return text;
}

QString ToEditorText(QStringView crlfText)
{
    QString text;
    text.reserve(crlfText.size());
    for (qsizetype i = 0; i < crlfText.size(); ++i) {
        const QChar c = crlfText[i];
        if (c == Cr) {
            // Skipping the LF of a pair makes it one break, not two; the size test covers a CR at
            // the very end.
            if (i + 1 < crlfText.size() && crlfText[i + 1] == Lf)
                ++i;
            text.append(Lf);
        } else {
            text.append(c);
        }
    }
    return text;
}

QString FromEditorText(QStringView editorText)
{
    QString text;
    // Each "\n" grows to two characters, so an eighth is added as room: 800 characters reserve
    // 900. More breaks than that only make the string grow.
    text.reserve(editorText.size() + editorText.size() / 8);
    for (qsizetype i = 0; i < editorText.size(); ++i) {
        const QChar c = editorText[i];
        if (c == Cr) {
            if (i + 1 < editorText.size() && editorText[i + 1] == Lf)
                ++i;
            text.append(crLf());
        } else if (c == Lf || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            text.append(crLf());
        } else {
            text.append(c);
        }
    }
    return text;
}

ParameterBoxContent ParameterBoxContentOf(QStringView parameterText, qsizetype bound)
{
    // The bound counts the stored text, before semicolons become line breaks, so the shown text
    // can be longer than the bound.
    if (parameterText.size() <= bound)
        return {ToEditorText(DisplayForm(parameterText)), false};
    QString text = QStringLiteral("[Параметры этого прохода слишком длинные, чтобы показать их "
                                  "целиком: %1 знаков. Ниже начало, только для чтения; "
                                  "«Сохранить в .set» запишет их полностью.]\n\n")
                       .arg(parameterText.size());
    // The text is cut before it is converted, which keeps the cost to the part shown. The minimum
    // matters for a small bound: with a bound of 10 and 50 characters, 50 are taken, not 4096.
    text += ToEditorText(
        DisplayForm(parameterText.first(std::min(parameterText.size(), ShortenedParameterChars))));
    text += u'…';
    return {text, true};
}

QString ParameterTextOfRow(const PassList& list, std::optional<int> row,
                           const PassParameters& parameters, QStringView decimalSeparator)
{
    if (!row || *row < 1 || *row > list.Count())
        return {};
    return parameters.LookUp(list.Text(*row), decimalSeparator);
}

QString ParametersOfRow(const PassList& list, std::optional<int> row,
                        const PassParameters& parameters, QStringView decimalSeparator)
{
    return DisplayForm(ParameterTextOfRow(list, row, parameters, decimalSeparator));
}

} // namespace vantrel
