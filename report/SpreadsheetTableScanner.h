#pragma once

#include <QByteArrayView>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rows of an export's results table read without a general XML parser.
//
// An export is nearly all rows of one plain form: <Row>, <Cell ss:Index=".." ...>, <Data ...>,
// a text, and the end tags. This scanner reads exactly that form at the speed of a byte loop and
// hands the same events to a sink as the XML parser would. It checks everything well-formed XML
// requires of what it reads (names, attribute syntax, UTF-8, characters, references, matching end
// tags) and decodes what the parser decodes (the five entities, character references, CR LF and
// CR as LF). Anything outside that form (a comment, CDATA, a processing instruction, another
// element, a namespace declaration, an entity it cannot expand, a fault of any kind, the end of
// the bytes inside the table) makes it stop and say it is unsure: the caller then reads the whole
// file with the XML parser, which gives the exact outcome. So the scanner may be slower than it
// could be on odd files, never different.
namespace vantrel {

// Receives the table's rows as a SAX parser would give them.
class SpreadsheetRowSink {
public:
    virtual void StartRow() = 0;
    // The values (as written, without decoding) of the cell's first Index, MergeAcross and
    // StyleID attributes in the spreadsheet namespace or none, if it has them.
    virtual void StartCell(std::optional<std::string_view> index,
                           std::optional<std::string_view> mergeAcross,
                           std::optional<std::string_view> styleId) = 0;
    // Character data, decoded, in any number of pieces.
    virtual void Characters(const char* text, int length) = 0;
    virtual void EndCell() = 0;
    virtual void EndRow() = 0;

protected:
    ~SpreadsheetRowSink() = default;
};

// What is in scope at the table: the namespace declarations of its open elements, the innermost
// last ("" is the default namespace), and the table element's own name as written ("Table",
// "ss:Table").
struct SpreadsheetTableScope {
    std::vector<std::pair<std::string, std::string>> namespaces;
    std::string tableName;
};

struct SpreadsheetTableScan {
    // True when the scan reached the table's end tag with every row handed on; false when it
    // stopped unsure (the sink may have had events: its work is to be thrown away).
    bool reachedTableEnd = false;
    // Where the table's end tag starts.
    qsizetype tableEnd = 0;
    // True when the scan stopped at `stopAt`, there between two rows of the table.
    bool reachedStop = false;
};

// Scans from `from` (inside the table, between two of its rows) to the table's end tag, or to
// `stopAt` when it comes first and lies between two rows. A scan that would pass `stopAt`
// anywhere else stops unsure.
SpreadsheetTableScan ScanSpreadsheetTable(QByteArrayView bytes, qsizetype from,
                                          const SpreadsheetTableScope& scope,
                                          SpreadsheetRowSink& sink, qsizetype stopAt = -1);

// Where a row's start tag ("<" and the row element's name as written, `tag`) begins at or after
// `from`, followed by a blank, "/" or ">"; -1 when there is none. A place to cut a table into
// parts that are scanned at once; whether it is a row's start is what the scan of the part
// before it finds out.
qsizetype RowStartFrom(QByteArrayView bytes, qsizetype from, std::string_view tag);

} // namespace vantrel
