#pragma once

#include "report/ExportMetric.h"
#include "report/SpreadsheetExportSniff.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QIODevice;

// The optimization results as the newer terminal exports them: an XML spreadsheet (the Excel
// 2003 "SpreadsheetML" form) with a header row and one row per pass.
//
// Typical use by the load:
//
//     if (LooksLikeSpreadsheetExportFile(path)) {
//         const SpreadsheetExport table = ReadSpreadsheetExportFile(path);
//         if (!table.Ok()) { tell the user table.Error(); leave the list as for an unreadable
//                            report; }
//         for (qsizetype i = 0; i < table.PassCount(); ++i) {
//             table.PassText(i);       // column Проход
//             table.Figures(i, sep);   // the six list figures, in the locale's form
//             table.ParameterText(i);  // "name=value; name=value", for PassParameters
//         }
//         table.Warnings();            // rows left out, texts where numbers belong, cut off
//         const ForwardJoin forward = JoinForwardExport(table, path);  // extra columns
//         // saving a pass of it: SetFileBytesUtf16 (setfile/SetFile.h)
//     }
//
// Nothing here touches the list or a window; the reader is a function of the file's bytes.
namespace vantrel {

class SpreadsheetExport;

// A larger file is refused, as the HTML reader refuses one.
inline constexpr qint64 MaxExportBytes = qint64(1) << 30;
// A cell text longer than this (in UTF-8 bytes) is refused with its row: no real export holds
// one, and each would cost its size again in memory.
inline constexpr qsizetype MaxCellBytes = qsizetype(1) << 20;
// A header with more columns than this is refused.
inline constexpr int MaxExportColumns = 10000;
// A number format with more decimals shows this many.
inline constexpr int MaxShownDecimals = 30;

// How the rows are read. Both ways give the same result; the table scanner's is several times
// faster on an export's plain rows and hands every other file to the parser alone.
enum class SpreadsheetParsing {
    TableScanner,  // libxml2 for the head and the rest, the table scanner for the rows
    XmlParserOnly, // libxml2's SAX parser for all of it
};

// Asked now and then by a read in progress, on the reading thread: true ends it at once with
// the error "чтение прервано" (the window closed, a signal came).
using ReadStopRequest = std::function<bool()>;

// Reads an export from bytes or from a device (read whole into memory first; no document tree is
// ever built). The reader never fails silently: the result is either Ok(), with the passes and
// possibly Warnings(), or not, with an Error() in Russian that says what is missing.
//
// The text goes to the parser as UTF-8 (a file in another encoding, by its byte-order mark or its
// declaration, is converted first; one the system cannot convert is refused), and a start tag of
// more than 256 attributes or 1 MB, beyond any export, refuses the file before the parser sees
// it: libxml2's time grows with the square of a tag's attributes.
SpreadsheetExport
ReadSpreadsheetExport(QByteArrayView bytes,
                      SpreadsheetParsing parsing = SpreadsheetParsing::TableScanner);
SpreadsheetExport ReadSpreadsheetExport(QIODevice& device, qint64 sizeLimit = MaxExportBytes,
                                        const ReadStopRequest& stop = {});
// Opens the file and reads it; a file that cannot be opened, is no regular file (a folder, a
// pipe, a device) or is larger than the limit gives an error naming the reason.
SpreadsheetExport ReadSpreadsheetExportFile(const QString& path, qint64 sizeLimit = MaxExportBytes,
                                            const ReadStopRequest& stop = {});

// The six figures of a pass in the list's order, as texts with "." as the decimal mark.
namespace ExportFigure {
inline constexpr int Profit = 0;
inline constexpr int Trades = 1;
inline constexpr int ProfitFactor = 2;
inline constexpr int ExpectedPayoff = 3;
inline constexpr int Drawdown = 4; // Profit / Recovery Factor: the export has no money drawdown
inline constexpr int EquityDdPercent = 5;
inline constexpr int Count = 6;
} // namespace ExportFigure

// What a read gives. The table's rows are held compactly: all cell texts of the file as one UTF-8
// byte array and two small integers per non-empty cell, so 100,000 passes of 22 columns take far
// less memory than the file; every accessor builds its texts on demand.
//
// How the file is read:
// - the sheet is the worksheet "Tester Optimizator Results", or the first worksheet when none has
//   that name; the first Row of its Table is the header, every further Row one pass;
// - a Cell stands at the column after the previous one, or at its ss:Index (1-based); an
//   ss:MergeAcross moves the next column on; a cell whose ss:Index does not move forward, or that
//   lies past the header, is left out; a row shorter than the header has empty cells at its end;
// - a cell's text is all character data inside its Data element (ss:Type is not needed: numbers
//   are recognised by their text), kept byte for byte;
// - a header column names a metric through ExportMetricOfHeader; when two columns name the same
//   metric, the first is the metric and the later one an input; a column with an empty name is
//   neither;
// - a row whose Pass cell is no whole number of 0 or more, or that holds a cell longer than
//   MaxCellBytes, is left out with a warning; a row with no cell at all is left out silently;
// - a metric cell whose text is no number keeps its text, and gives a warning and no number;
// - a file that ends (or breaks as XML) after the header keeps the rows read before, with a
//   warning that says so (Truncated()).
class SpreadsheetExport {
public:
    // An empty, failed result (no file read).
    SpreadsheetExport() = default;

    // Whether the file was read as an export; when not, there are no passes and Error() says why.
    bool Ok() const { return error_.isEmpty(); }
    QString Error() const { return error_; }
    // What was wrong in a file that was read (rows left out, texts where numbers belong, the end
    // cut off), in Russian, one text per kind of fault.
    const QStringList& Warnings() const { return warnings_; }
    // Whether the file ended, or stopped being well-formed XML, inside the table.
    bool Truncated() const { return truncated_; }

    // The document properties (Title, Author, Deposit, Leverage, Server, Build, ...) in file
    // order, element name and text, and one of them by name (empty when absent).
    const QList<std::pair<QString, QString>>& Properties() const { return properties_; }
    QString Property(QStringView name) const;
    QString WorksheetName() const { return worksheet_; }

    // The header's texts as written, one per column (gaps in the header give empty texts).
    const QStringList& Header() const { return header_; }
    // The 0-based column of a metric, if the header has it.
    std::optional<int> MetricColumn(ExportMetric metric) const;
    bool HasMetric(ExportMetric metric) const { return MetricColumn(metric).has_value(); }
    // An export of forward results: Forward Result or Back Result in place of Result.
    bool IsForward() const;
    // The metrics the header holds, in header order.
    QList<ExportMetric> Metrics() const;
    // The input names in header order, as written.
    const QStringList& InputNames() const { return inputNames_; }

    qsizetype PassCount() const { return qsizetype(passNumbers_.size()); }
    // The pass's Pass cell as written (trimmed), and its value.
    QString PassText(qsizetype pass) const;
    qint64 PassNumber(qsizetype pass) const { return passNumbers_[size_t(pass)]; }
    // The position of the first pass with that number, if any (by binary search over an index).
    std::optional<qsizetype> IndexOfPass(qint64 number) const;
    // The position of the last pass with that number, if any.
    std::optional<qsizetype> IndexOfLastPass(qint64 number) const;

    // The list's six figures (see ExportFigure), "." as the decimal mark: each the metric's cell
    // text trimmed of blanks, empty when the column or the cell is missing. The drawdown is
    // Profit / Recovery Factor with two decimals (halves away from zero), or from 1e15 in size
    // on the shortest exponent form that reads back as the same value ("1e+308"), so at most 24
    // characters; empty when either is no number or the factor is 0.
    std::array<QString, ExportFigure::Count> Figures(qsizetype pass) const;
    // The same as the list shows them: each cell as its style's number format shows it (see
    // ShownMetricBytes), then with the separator "," every "." becomes ","; with "." they stay;
    // with anything else the five decimal figures are empty and Trades stays.
    std::array<QString, ExportFigure::Count> Figures(qsizetype pass,
                                                     QStringView decimalSeparator) const;
    // A metric's cell as its number format shows it, "." as the decimal mark. The format is the
    // one of the cell's ss:StyleID (a cell without one takes the style "Default"), through the
    // <NumberFormat ss:Format> of that <Style> in the Styles section, or of its ss:Parent:
    // "Fixed", "Standard" and "0.00"-like patterns ("0", "0.0", "#,##0.000"; no grouping is
    // shown) give that many decimals (at most MaxShownDecimals), rounded half away from zero;
    // none, "General" or any other format shows the number as written, a whole one without its
    // zero decimals ("1617.00" is "1617"). A rounded zero has no sign; a text that is no number
    // stays as written. Gives a view of the cell's bytes or of `scratch`.
    QByteArrayView ShownMetricBytes(qsizetype pass, ExportMetric metric,
                                    std::string& scratch) const;
    QString ShownMetricText(qsizetype pass, ExportMetric metric) const;
    // A metric's cell text (trimmed) and its value; no value when the cell is empty or no number.
    QString MetricText(qsizetype pass, ExportMetric metric) const;
    std::optional<double> MetricValue(qsizetype pass, ExportMetric metric) const;

    // The pass's inputs: (name, value) in header order, the value byte for byte as written (an
    // empty cell gives an empty value), and the parameter text "name=value; name=value".
    QList<std::pair<QString, QString>> Inputs(qsizetype pass) const;
    QString InputValue(qsizetype pass, int input) const;
    QString ParameterText(qsizetype pass) const;

    // For loops over every pass, without a text per call: a metric's cell as the file's bytes
    // (UTF-8), trimmed as MetricText trims; the parameter text as UTF-8, appended to `out`; the
    // drawdown figure alone, "." as the decimal mark.
    QByteArrayView MetricBytes(qsizetype pass, ExportMetric metric) const;
    void AppendParameterBytes(qsizetype pass, std::string& out) const;
    QString DrawdownText(qsizetype pass) const;

    // Any cell's text as written, by 0-based column; empty when missing.
    QString CellText(qsizetype pass, int column) const;

    // Bytes held by the table's storage, for the memory budget.
    qsizetype StorageBytes() const;
    // Whether the rows were read by the table scanner (else by the XML parser alone).
    bool TableScanned() const { return tableScanned_; }

    // Two readings are equal when they give the same error, warnings, properties, header and
    // cells; how they were read is no part of it.
    friend bool operator==(const SpreadsheetExport& a, const SpreadsheetExport& b);

private:
    friend class XmlExportReader;

    struct StoredCell {
        quint16 column; // below MaxExportColumns
        quint16 style;  // index into styleDecimals_: the cell's ss:StyleID
        quint32 end;    // end offset in text_; the start is the previous cell's end
    };

    QByteArrayView cellBytes(qsizetype pass, int column) const;
    const StoredCell* findCell(qsizetype pass, int column) const;
    QByteArrayView cellAt(quint32 cellIndex) const;

    QString error_;
    QStringList warnings_;
    bool truncated_ = false;
    bool tableScanned_ = false;
    QList<std::pair<QString, QString>> properties_;
    QString worksheet_;
    QStringList header_;
    std::array<qint32, ExportMetricCount> metricColumn_{}; // -1 when absent
    QStringList inputNames_;
    QList<QByteArray> inputNamesUtf8_;
    std::vector<quint32> inputColumns_;
    std::string text_; // grown in place by the reader, so a std::string: its appends are inline
    std::vector<StoredCell> cells_;
    std::vector<quint32> rowFirstCell_; // one per pass and one more at the end
    std::vector<qint64> passNumbers_;
    // Per style a cell names (0: none named), the decimals its number format shows, or -1 for
    // the number as written.
    std::vector<qint8> styleDecimals_;
    std::vector<std::pair<qint64, quint32>> passIndex_; // sorted by number, then position
};

// The forward results beside a main export, joined on Pass.
struct ForwardJoin {
    enum Kind {
        NoFile,  // there is no forward file beside the main one
        Joined,  // its figures are joined
        Ignored, // it exists but cannot be joined: Reason() says why
    };
    Kind kind = NoFile;
    QString path;
    // Why the file was ignored, or what was odd about a joined one (passes not in the main file),
    // in Russian; empty otherwise.
    QString reason;
    // The extra columns: "Форвард: <caption>" for every metric of the forward file but Pass, in
    // its header order, then "Форвард: Просадка $" (its profit / recovery factor).
    QStringList columns;
    // Per main pass, the forward pass's position in `forward`, or -1 when the forward file does
    // not hold that pass.
    std::vector<qint32> forwardRow;
    SpreadsheetExport forward;

    // The forward figure of a main pass in the given extra column, "." as the decimal mark; empty
    // when the pass is absent from the forward file or nothing was joined.
    QString Text(qsizetype mainPass, int column) const;
    std::optional<double> Value(qsizetype mainPass, int column) const;

private:
    friend ForwardJoin JoinForward(const SpreadsheetExport&, SpreadsheetExport, QString);
    std::vector<ExportMetric> metrics_; // per column but the last
};

// The forward file's name for a main export: "<name>.forward.xml" beside "<name>.xml" (the
// extension compared without regard to case). Empty when the path does not end in ".xml" or is
// itself a forward file.
QString ForwardExportPath(const QString& mainPath);

// Looks for the forward file of the main export read from mainPath and joins it: NoFile when
// there is none, Ignored with a reason when it cannot be read or does not match, else Joined.
ForwardJoin JoinForwardExport(const SpreadsheetExport& main, const QString& mainPath,
                              const ReadStopRequest& stop = {});

// The join itself, for a forward export already read. It matches when it was read, has the same
// input names in the same order as the main export, at least one of its passes is in the main
// export, and every such pass has the same input values there.
ForwardJoin JoinForward(const SpreadsheetExport& main, SpreadsheetExport forward, QString path);

} // namespace vantrel
