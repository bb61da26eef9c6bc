#pragma once

#include "platform/WholeFileWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantrel {

class CommonDialog;
class PassList;
class RowSelection;

// Whether the save button may act: exactly when the parameter box holds some text and the list
// holds at least one row. The window asks after every change of the box's text, and only then,
// so removing rows alone leaves the button as it was.
bool SaveCommandEnabled(const QString& text1, int rowCount);

// The file name the save proposes for the row (counted from 1): the whole parts, taken
// downwards, of the row's profit and drawdown in money joined as "<profit>-<drawdown>.set"
// ("-48,79" and "235,44" give "-49-235.set"). When either figure is no number, the row's pass
// number text as written, if it is plain digits ("007.set"); without a row, or with any other
// pass number text, "settings.set". The name holds no folder.
QString DefaultSetFileName(const PassList& list, std::optional<int> selectedRow,
                           QStringView decimalSeparator);

// The bytes of an expert settings file: the box's text, its lines separated by CR LF, one byte
// per character in the Windows-1251 code page ("?" for a character it cannot hold), and CR LF
// after it. No header, no byte-order mark.
QByteArray SetFileBytes(QStringView text1Crlf);

// The same text in the form the newer terminal reads, for the passes of its XML export: UTF-16
// little-endian with the byte-order mark FF FE, the box's lines separated by CR LF and CR LF
// after the last. Every character is kept (no code page in between). "A=1\r\nB=2.0" gives
// FF FE 'A' 00 '=' 00 '1' 00 0D 00 0A 00 'B' 00 ... '0' 00 0D 00 0A 00.
QByteArray SetFileBytesUtf16(QStringView text1Crlf);

// The two forms of a settings file: the 8-bit one of HTML reports' passes, and the UTF-16 one the
// newer terminal reads, for the passes of its XML export.
enum class SetFileForm { Cp1251, Utf16 };

// How a save ended. A failure names the file and the reason, for the window to tell the user.
struct SaveOutcome {
    enum Kind { Cancelled, Written, Failed };
    Kind kind = Cancelled;
    QString path;
    QString error;
};

// Writes the settings file whole under the given name (WriteWholeFile): the file appears complete
// or not at all, and an existing file of that name is replaced only once the new content is
// safely on disk; a full disk or any other error fails the save with its reason and keeps the old
// file. `write` is the tests' seam for a short write.
SaveOutcome WriteSetFile(const QString& path, QStringView text1Crlf, const ByteWriter& write = {},
                         SetFileForm form = SetFileForm::Cp1251);

// The save button: proposes DefaultSetFileName for the selected row, offers it in the save
// dialog with the filter "Файл настроек эксперта (*.set)|*.set" and writes the box's text to the
// path the dialog returns, exactly as returned. Cancel writes nothing.
SaveOutcome SaveSettings(CommonDialog& dialog, const PassList& list, const RowSelection& selection,
                         const QString& text1Crlf, QStringView decimalSeparator,
                         SetFileForm form = SetFileForm::Cp1251);

} // namespace vantrel
