#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

struct ParameterTextBlock;

// Gives each distinct text a number, looked up by view so that a lookup makes no copy. An open
// table with a short hash: the parser asks it once or twice per input of every pass.
class TextInterner {
public:
    qint32 Id(QStringView text);
    // The number of the text, or -1 when it has none yet.
    qint32 Find(QStringView text) const;
    const QString& Text(qint32 id) const { return texts_[std::size_t(id)]; }
    std::size_t Size() const { return texts_.size(); }
    void Clear();

private:
    static std::uint32_t hash(QStringView text);
    std::size_t slot(QStringView text, std::uint32_t hash) const;
    void grow();

    std::vector<qint32> slots_; // -1 free, else an index into texts_
    std::vector<std::uint32_t> hashes_;
    std::vector<QString> texts_;
};

// One input of the passes as a column over the rows it was built for. Numeric when every value
// present reads as a number, text otherwise. Contiguous storage: numbers (NaN where the pass lacks
// the input) or indexes into the table of distinct texts (-1 where it lacks it).
struct InputColumn {
    QString name;
    bool numeric = true;
    bool constant = false;       // every row has it, with one and the same value
    std::vector<double> numbers; // numeric columns: one per row
    std::vector<qint32> textIds; // text columns: one per row, -1 for none
    std::vector<QString> texts;  // text columns: the distinct values
};

// The caption of the column that collects the pieces which are no "name=value".
QString UnnamedInputsCaption();

// Parses parameter texts into input columns. A text is cut at every ";"; each piece has its
// blanks (spaces, tabs, line breaks) trimmed at both ends:
//  - an empty piece is skipped;
//  - "name=value" (cut at the first "="; name and value trimmed) is the input `name`; the value
//    may hold blanks and further "=". An empty value counts as a missing one;
//  - a piece without "=" or with an empty name is no input: such pieces of a pass are joined by
//    "; " as written into the text column UnnamedInputsCaption(), so nothing is lost;
//  - a name repeated within one text gives its second value to the column "name (2)", its third
//    to "name (3)" and so on;
//  - a ";" cannot be part of a value: "C=a;b" is C = "a" and the unnamed piece "b";
//  - past MaxColumns distinct names, further names' pieces go to the unnamed column as written.
// A value is a number when it reads as one with "." or with the given decimal separator.
// Each pass's text is parsed once and remembered by the pass number for later builds (a pass
// whose text has changed, as after loading another report, is parsed afresh); the memory is given
// back when the remembered passes outnumber the rows being built by far.
class InputParser {
public:
    static constexpr int MaxColumns = 1000;

    // Columns in the order their names first appear over the rows; every column has one entry
    // per text. passes names the pass of each text (the cache's key); it may be shorter, or
    // hold repeats, at the cost of parsing again.
    std::vector<InputColumn> Build(const std::vector<QString>& passes,
                                   const std::vector<QString>& parameterTexts,
                                   QStringView decimalSeparator);
    std::vector<InputColumn> Build(const std::vector<QString>& parameterTexts,
                                   QStringView decimalSeparator)
    {
        return Build({}, parameterTexts, decimalSeparator);
    }
    // The same for texts made one at a time by textOf from each row's pass, none of them kept:
    // within one nonzero serial a pass's text is taken to stay the same, so a pass parsed before
    // is not asked for again; serial 0 parses every text afresh.
    std::vector<InputColumn> Build(const std::vector<QString>& passes,
                                   const std::function<QString(const QString& pass)>& textOf,
                                   quint64 serial, QStringView decimalSeparator);

    // The same for texts made one at a time by textOf from each row, in up to `parts` parts
    // side by side, each with a parser of its own; the columns are those of one parse over all
    // rows. Where the parts cannot be joined to the same (more than MaxColumns names in all, a
    // column numeric in one part and not in another), the rows are parsed again in one go.
    // textOf is called from several threads at once. Nothing is remembered for later builds.
    static std::vector<InputColumn>
    BuildInParts(std::size_t rows, const std::function<QString(std::size_t row)>& textOf,
                 QStringView decimalSeparator, std::size_t parts);
    // The same for the texts kept in blocks (as ParameterTexts keeps them), `rows` records from
    // the first block's first on, one row each: a text kept as the pieces of its block is read
    // piece by piece, each distinct piece of a block parsed once per part, which gives the
    // columns a parse of the texts themselves gives.
    static std::vector<InputColumn> BuildInParts(const std::vector<ParameterTextBlock>& blocks,
                                                 std::size_t rows, QStringView decimalSeparator,
                                                 std::size_t parts);

private:
    struct Piece {
        qint32 name;
        qint32 value;
    };
    struct Parsed {
        qint32 first;
        qint32 count;
        QString text;       // shares the caller's text: a same-pointer check is enough most often
        quint64 serial = 0; // a made text's serial (the text is not kept), 0 for a given one
    };
    // A row's pieces, valid until the next row is parsed.
    struct RowPieces {
        const Piece* pieces;
        std::size_t count;
    };
    // Row r's parse, its text given or made.
    using RowParse = std::function<RowPieces(std::size_t row)>;
    // The parse of the rows from `first` on by the given parser, asked for row after row from
    // row 0 (which is row `first` of all).
    using PartParse = std::function<RowParse(InputParser& parser, std::size_t first)>;
    // What the pieces of one block mean, each found out the first time a text holds it.
    struct PieceMeanings;

    static std::vector<InputColumn> buildInParts(std::size_t rows, const PartParse& partParse,
                                                 QStringView decimalSeparator, std::size_t parts);
    // constantTexts, where given, gets per column the text of its value in a constant column,
    // the empty text in any other.
    std::vector<InputColumn> build(std::size_t rows, const RowParse& parseRow,
                                   QStringView decimalSeparator,
                                   std::vector<QString>* constantTexts = nullptr);
    RowPieces piecesOf(qint32 parse) const;
    qint32 parse(const QString& pass, const QString& text);
    qint32 parseMade(const QString& pass, const std::function<QString(const QString& pass)>& textOf,
                     quint64 serial);
    qint32 parseNew(const QString& text, bool keepText = true, quint64 serial = 0);
    // Record i of the block, kept as pieces, parsed as parseNew parses its text; meanings are
    // those of this block, for this parser. Nothing is remembered for later builds.
    RowPieces parsePieces(const ParameterTextBlock& block, std::size_t i, PieceMeanings& meanings);
    void forget();

    QHash<QString, qint32> parsedByPass_;
    std::vector<Parsed> parsed_;
    std::vector<Piece> pieces_;
    TextInterner names_;
    TextInterner values_;
    std::vector<qint32> expectedNames_; // the names of the last text, piece by piece
};

} // namespace vantrel
