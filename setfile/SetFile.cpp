/*
 * Saves parameter text as a settings file, from the proposed name to the written bytes.
 * SaveSettings names the file after the selected row, shows the dialog and hands the chosen path
 * to WriteSetFile, which encodes the text in the requested form and writes it in one go. The text
 * must come with CR LF line breaks, since nothing here converts them. The SaveOutcome tells a
 * cancelled save from a failed one, which carries the error text.
 */
#include "setfile/SetFile.h"

#include "passes/PassList.h"
#include "passes/PassTable.h"
#include "passes/RowSelection.h"
#include "widgets/CommonDialog.h"
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/WholeFileWriter.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

QString settingsFilter()
{
    return QStringLiteral("Файл настроек эксперта (*.set)|*.set");
}

QString fallbackFileName()
{
    return QStringLiteral("settings.set");
}

QString setExtension()
{
    return QStringLiteral(".set");
}

// The whole part of a figure cell as plain digits, or nothing when the cell is no number.
std::optional<QString> wholeFigureText(const QString& cell, QStringView decimalSeparator)
{
    const std::optional<double> value = LocaleNumber(cell, decimalSeparator);
    // Infinity and NaN count as no number here, so neither can end up in a file name.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // A cell such as "-0" reads as -0.0; adding 0.0 makes it 0.0, so the name never shows "-0".
    return LocaleText(WholePart(*value) + 0.0, decimalSeparator);
}

bool isPlainDigits(QStringView text)
{
    // The test for empty text is needed because all_of is true for an empty range, which would
    // give the bare name ".set". The range 0 to 9 is narrower than QChar::isDigit, which accepts
    // digits of other scripts too.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool SaveCommandEnabled(const QString& text1, int rowCount)
{
    return !text1.isEmpty() && rowCount > 0;
}

QString DefaultSetFileName(const PassList& list, std::optional<int> selectedRow,
                           QStringView decimalSeparator)
{
    if (!selectedRow || *selectedRow < 1 || *selectedRow > list.Count())
        return fallbackFileName();
    const int row = *selectedRow;

    // A list too narrow to have the drawdown column skips the figures and goes on to the pass
    // number.
    if (list.ColumnCount() > PassSubItem::Drawdown) {
        const std::optional<QString> profit =
            wholeFigureText(list.SubItems(row, PassSubItem::Profit), decimalSeparator);
        const std::optional<QString> drawdown =
            wholeFigureText(list.SubItems(row, PassSubItem::Drawdown), decimalSeparator);
        // Both figures are needed: 1234 and 78 give "1234-78.set", while one unreadable cell drops
        // both in favour of the pass number.
        if (profit && drawdown)
            return *profit + u'-' + *drawdown + setExtension();
    }

    const QString pass = TrimBlanks(list.Text(row));
    // The digits stay text, so pass "007" gives "007.set" with its zeros.
    return isPlainDigits(pass) ? pass + setExtension() : fallbackFileName();
}

QByteArray SetFileBytes(QStringView text1Crlf)
{
    QByteArray bytes = EncodeCp1251(text1Crlf);
    // The line break is added whatever the text ends with, so a text already ending in CR LF gets
    // an empty last line, and an empty text becomes just CR LF.
    bytes.append("\r\n");
    return bytes;
}

QByteArray SetFileBytesUtf16(QStringView text1Crlf)
{
    QByteArray bytes;
    // Two bytes for the mark, then two for each unit of the text and of the closing CR LF: 3
    // characters reserve 12 bytes.
    bytes.reserve(2 + 2 * (text1Crlf.size() + 2));
    bytes.append("\xFF\xFE", 2);
    const auto put = [&bytes](char16_t c) {
        bytes.append(char(c & 0xFF));
        bytes.append(char(c >> 8));
    };
    for (const QChar c : text1Crlf)
        put(c.unicode());
    put(u'\r');
    put(u'\n');
    return bytes;
}

SaveOutcome WriteSetFile(const QString& path, QStringView text1Crlf, const ByteWriter& write,
                         SetFileForm form)
{
    const QByteArray bytes =
        form == SetFileForm::Utf16 ? SetFileBytesUtf16(text1Crlf) : SetFileBytes(text1Crlf);
    // A value here is the error message; an empty optional means the file was written.
    if (std::optional<QString> error = WriteWholeFile(path, bytes, write))
        return {SaveOutcome::Failed, path, *error};
    return {SaveOutcome::Written, path, {}};
}

SaveOutcome SaveSettings(CommonDialog& dialog, const PassList& list, const RowSelection& selection,
                         const QString& text1Crlf, QStringView decimalSeparator, SetFileForm form)
{
    // The name and filter have to be set before ShowSave, which shows them, and the path is read
    // only afterwards.
    dialog.SetFileName(DefaultSetFileName(list, selection.SelectedItem(), decimalSeparator));
    dialog.SetFilter(settingsFilter());
    dialog.ShowSave();

    const QString path = dialog.FileName();
    if (path.isEmpty())
        return {SaveOutcome::Cancelled, {}, {}};
    SaveOutcome outcome = WriteSetFile(path, text1Crlf, {}, form);
    // The dialog hears of the file only once it is written, not after a failed save.
    if (outcome.kind == SaveOutcome::Written)
        dialog.FileUsed();
    return outcome;
}

} // namespace vantrel
