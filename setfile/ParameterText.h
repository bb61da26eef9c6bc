#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vantrel {

class PassList;
class PassParameters;

// The display form of a pass's parameter text: one entry per line. Every "; " and then every ";"
// left over becomes a CR LF line break; nothing else changes, so blanks around entries stay and
// an empty entry gives an empty line. "A=1; B=2;" gives "A=1\r\nB=2\r\n".
QString DisplayForm(QStringView parameterText);

// The parameter box holds its lines with CR LF between them, as the .set file does, while Qt's
// text widgets speak of line breaks as "\n". These two carry a text across that border so that a
// display form comes back byte for byte.
//
// Into the widget (for QPlainTextEdit::setPlainText): each CR LF becomes "\n". A lone CR or LF,
// which only a malformed report can leave inside a parameter text, becomes "\n" too: the widget
// shows it as a line break in any case.
QString ToEditorText(QStringView crlfText);

// Out of the widget: every line break becomes CR LF. Line breaks are "\n", CR LF, a lone CR and
// the paragraph and line separators U+2029 and U+2028. Read the widget with
// document()->toRawText(): it keeps every character, while toPlainText() turns the no-break space
// (byte 0xA0 of the code page) into a blank. Blocks come back separated by U+2029 and a typed
// Shift+Enter as U+2028, both of which end a line here.
//
// So a text without lone CR or LF makes the round trip unchanged; a lone CR or LF comes back,
// and is saved, as CR LF.
QString FromEditorText(QStringView editorText);

// The parameter box lays out its whole text at once, which for 100 MB takes about a minute on the
// window's thread, and even the display form of 100 MB takes a third of a second. A real pass's
// parameter text is a few kilobytes, so a text of up to MaxShownParameterChars characters is
// shown whole and may be edited; a longer one, which only a malformed or hostile report holds, is
// shown as a note and the display form of its first ShortenedParameterChars characters,
// read-only, while the save still writes the display form of the whole text.
inline constexpr qsizetype MaxShownParameterChars = qsizetype(64) * 1024;
inline constexpr qsizetype ShortenedParameterChars = 4096;

// What the parameter box shows for a pass's parameter text.
struct ParameterBoxContent {
    QString editorText;     // for QPlainTextEdit::setPlainText (see ToEditorText)
    bool shortened = false; // the shortened, read-only form of a text beyond the bound
};

// The display form whole when the parameter text holds at most `bound` characters; otherwise
// the note, in Russian, that the text is too long to show and is saved whole, followed by the
// display form of its first ShortenedParameterChars characters and "…". Costs no more than the
// part shown.
ParameterBoxContent ParameterBoxContentOf(QStringView parameterText,
                                          qsizetype bound = MaxShownParameterChars);

// The parameter text stored for the pass of the given row (counted from 1), found through the
// row's pass number ("007" finds pass 7). Empty when there is no row, or when the pass number has
// no entry or an empty one.
QString ParameterTextOfRow(const PassList& list, std::optional<int> row,
                           const PassParameters& parameters, QStringView decimalSeparator);

// The display form of ParameterTextOfRow.
QString ParametersOfRow(const PassList& list, std::optional<int> row,
                        const PassParameters& parameters, QStringView decimalSeparator);

} // namespace vantrel
