#include "passes/InputColumns.h"

#include "passes/ParameterTextBlock.h"
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/LargeBuffer.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <utility>

namespace vantrel {

QString UnnamedInputsCaption()
{
    return QStringLiteral("(без имени)");
}

namespace {

std::optional<double> InputNumber(QStringView text, QStringView separator)
{
    if (auto value = LocaleNumber(text, u"."))
        return value;
    if (!separator.isEmpty() && separator != u".")
        return LocaleNumber(text, separator);
    return std::nullopt;
}

} // namespace

std::uint32_t TextInterner::hash(QStringView text)
{
    // FNV-1a over the UTF-16 units: names and values are short.
    std::uint32_t h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

std::size_t TextInterner::slot(QStringView text, std::uint32_t h) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (true) {
        const qint32 id = slots_[i];
        if (id < 0 || (hashes_[std::size_t(id)] == h && texts_[std::size_t(id)] == text))
            return i;
        i = (i + 1) & mask;
    }
}

qint32 TextInterner::Find(QStringView text) const
{
    if (slots_.empty())
        return -1;
    return slots_[slot(text, hash(text))];
}

qint32 TextInterner::Id(QStringView text)
{
    if (2 * (texts_.size() + 1) > slots_.size())
        grow();
    const std::uint32_t h = hash(text);
    const std::size_t i = slot(text, h);
    if (slots_[i] >= 0)
        return slots_[i];
    const qint32 id = qint32(texts_.size());
    texts_.push_back(text.toString());
    hashes_.push_back(h);
    slots_[i] = id;
    return id;
}

void TextInterner::grow()
{
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), -1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t id = 0; id < texts_.size(); ++id) {
        std::size_t i = hashes_[id] & mask;
        while (slots_[i] >= 0)
            i = (i + 1) & mask;
        slots_[i] = qint32(id);
    }
}

void TextInterner::Clear()
{
    slots_.clear();
    hashes_.clear();
    texts_.clear();
}

qint32 InputParser::parse(const QString& pass, const QString& text)
{
    // Keyed by the short pass number: hashing whole parameter texts costs more than parsing.
    if (pass.isEmpty())
        return parseNew(text);
    const auto found = parsedByPass_.constFind(pass);
    if (found != parsedByPass_.cend()) {
        const Parsed& known = parsed_[std::size_t(*found)];
        // A made text was not kept: its parse says nothing of this one.
        if (known.serial == 0 && (known.text.constData() == text.constData() || known.text == text))
            return *found;
    }
    const qint32 id = parseNew(text);
    parsedByPass_.insert(pass, id);
    return id;
}

qint32 InputParser::parseMade(const QString& pass,
                              const std::function<QString(const QString& pass)>& textOf,
                              quint64 serial)
{
    if (serial != 0) {
        const auto found = parsedByPass_.constFind(pass);
        if (found != parsedByPass_.cend() && parsed_[std::size_t(*found)].serial == serial)
            return *found;
    }
    const qint32 id = parseNew(textOf(pass), false, serial);
    if (serial != 0)
        parsedByPass_.insert(pass, id);
    return id;
}

qint32 InputParser::parseNew(const QString& text, bool keepText, quint64 serial)
{
    const qint32 first = qint32(pieces_.size());
    QString unnamed;
    const auto keepUnnamed = [&unnamed](QStringView piece) {
        if (!unnamed.isEmpty())
            unnamed += QStringLiteral("; ");
        unnamed += piece;
    };
    // Names met in this text so far, to number repeats; a text holds a few dozen at most.
    std::vector<std::pair<qint32, int>> seen;
    const QStringView all(text);
    qsizetype from = 0;
    while (from <= all.size()) {
        qsizetype end = all.indexOf(u';', from);
        if (end < 0)
            end = all.size();
        const QStringView piece = all.mid(from, end - from).trimmed();
        from = end + 1;
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf(u'=');
        const QStringView name = equals < 0 ? QStringView() : piece.left(equals).trimmed();
        if (name.isEmpty()) {
            keepUnnamed(piece);
            continue;
        }
        const QStringView value = piece.mid(equals + 1).trimmed();
        // Passes name their inputs in one order: the name at this place in the last text is
        // the likely one, and a comparison is cheaper than a lookup.
        const std::size_t place = std::size_t(pieces_.size() - std::size_t(first));
        qint32 plain = -1;
        if (place < expectedNames_.size() && names_.Text(expectedNames_[place]) == name)
            plain = expectedNames_[place];
        else
            plain = names_.Find(name);
        if (plain < 0) {
            if (qsizetype(names_.Size()) >= MaxColumns) {
                keepUnnamed(piece);
                continue;
            }
            plain = names_.Id(name);
        }
        auto met = std::find_if(seen.begin(), seen.end(),
                                [plain](const auto& entry) { return entry.first == plain; });
        qint32 column = plain;
        if (met == seen.end()) {
            seen.emplace_back(plain, 1);
        } else {
            const QString numbered = QStringLiteral("%1 (%2)").arg(name).arg(++met->second);
            if (names_.Find(numbered) < 0 && qsizetype(names_.Size()) >= MaxColumns) {
                keepUnnamed(piece);
                continue;
            }
            column = names_.Id(numbered);
        }
        // An empty value still names its column, so columns keep the order of the names.
        pieces_.push_back({column, value.isEmpty() ? -1 : values_.Id(value)});
    }
    if (!unnamed.isEmpty())
        pieces_.push_back({names_.Id(UnnamedInputsCaption()), values_.Id(unnamed)});
    expectedNames_.clear();
    for (std::size_t p = std::size_t(first); p < pieces_.size(); ++p)
        expectedNames_.push_back(pieces_[p].name);

    const qint32 id = qint32(parsed_.size());
    parsed_.push_back({first, qint32(pieces_.size()) - first, keepText ? text : QString(), serial});
    return id;
}

struct InputParser::PieceMeanings {
    enum class Kind : std::uint8_t { Unread, Skipped, Named, Unnamed };
    struct Meaning {
        Kind kind = Kind::Unread;
        qint32 name = -1;  // Named: the name's number
        qint32 value = -1; // Named: the value's number, -1 for an empty one; Unnamed: in unnamed
    };

    // The block the meanings are of.
    const ParameterTextBlock* block = nullptr;
    std::vector<Meaning> meanings;
    std::vector<QString> unnamed; // pieces that are no input, trimmed
    // Per name: the text that last met it, and how often it met it; repeats are numbered.
    std::vector<std::uint64_t> metIn;
    std::vector<int> times;
    std::uint64_t text = 0;
    std::vector<Piece> row; // the pieces of the text parsed last
};

InputParser::RowPieces InputParser::piecesOf(qint32 parse) const
{
    const Parsed& parsed = parsed_[std::size_t(parse)];
    return {pieces_.data() + parsed.first, std::size_t(parsed.count)};
}

InputParser::RowPieces InputParser::parsePieces(const ParameterTextBlock& block, std::size_t i,
                                                PieceMeanings& meanings)
{
    using Kind = PieceMeanings::Kind;
    // A piece means the same in every text only while no name is turned away: near the bound on
    // columns the text is parsed as a whole.
    if (names_.Size() + block.PiecesOf(i) + 1 >= std::size_t(MaxColumns))
        return piecesOf(parseNew(block.Text(i), false));
    if (meanings.block != &block) {
        meanings.block = &block;
        meanings.meanings.assign(block.PieceCount(), {});
        meanings.unnamed.clear();
    }
    ++meanings.text;
    // A piece is what a text holds between two ";" (the one it was cut before is its first
    // byte), decoded and trimmed as parseNew does.
    const auto read = [&](std::uint32_t number) {
        QByteArrayView bytes = block.Piece(number);
        if (!bytes.isEmpty() && bytes.front() == ';')
            bytes = bytes.sliced(1);
        const QString text = DecodeCp1251(bytes);
        const QStringView piece = QStringView(text).trimmed();
        PieceMeanings::Meaning meaning;
        meaning.kind = Kind::Skipped;
        if (piece.isEmpty())
            return meaning;
        const qsizetype equals = piece.indexOf(u'=');
        const QStringView name = equals < 0 ? QStringView() : piece.left(equals).trimmed();
        if (name.isEmpty()) {
            meaning.kind = Kind::Unnamed;
            meaning.value = qint32(meanings.unnamed.size());
            meanings.unnamed.push_back(piece.toString());
            return meaning;
        }
        const QStringView value = piece.mid(equals + 1).trimmed();
        meaning.kind = Kind::Named;
        meaning.name = names_.Find(name);
        if (meaning.name < 0)
            meaning.name = names_.Id(name);
        meaning.value = value.isEmpty() ? -1 : values_.Id(value);
        return meaning;
    };

    std::vector<Piece>& row = meanings.row;
    row.clear();
    QString unnamed;
    block.ForEachPiece(i, [&](std::uint32_t number) {
        PieceMeanings::Meaning& meaning = meanings.meanings[number];
        if (meaning.kind == Kind::Unread)
            meaning = read(number);
        if (meaning.kind == Kind::Skipped)
            return;
        if (meaning.kind == Kind::Unnamed) {
            if (!unnamed.isEmpty())
                unnamed += QStringLiteral("; ");
            unnamed += meanings.unnamed[std::size_t(meaning.value)];
            return;
        }
        const auto plain = std::size_t(meaning.name);
        if (plain >= meanings.metIn.size()) {
            meanings.metIn.resize(names_.Size(), 0);
            meanings.times.resize(names_.Size(), 0);
        }
        qint32 column = meaning.name;
        if (meanings.metIn[plain] != meanings.text) {
            meanings.metIn[plain] = meanings.text;
            meanings.times[plain] = 1;
        } else {
            column = names_.Id(QStringLiteral("%1 (%2)")
                                   .arg(names_.Text(meaning.name))
                                   .arg(++meanings.times[plain]));
        }
        row.push_back({column, meaning.value});
    });
    if (!unnamed.isEmpty())
        row.push_back({names_.Id(UnnamedInputsCaption()), values_.Id(unnamed)});
    return {row.data(), row.size()};
}

void InputParser::forget()
{
    parsedByPass_.clear();
    parsed_.clear();
    pieces_.clear();
    names_.Clear();
    values_.Clear();
    expectedNames_.clear();
}

std::vector<InputColumn> InputParser::Build(const std::vector<QString>& passes,
                                            const std::vector<QString>& parameterTexts,
                                            QStringView decimalSeparator)
{
    return build(
        parameterTexts.size(),
        [&](std::size_t r) {
            return piecesOf(parse(r < passes.size() ? passes[r] : QString(), parameterTexts[r]));
        },
        decimalSeparator);
}

std::vector<InputColumn>
InputParser::Build(const std::vector<QString>& passes,
                   const std::function<QString(const QString& pass)>& textOf, quint64 serial,
                   QStringView decimalSeparator)
{
    // Texts of another serial were parsed for another report: they are of no use any more.
    if (std::any_of(parsed_.begin(), parsed_.end(),
                    [serial](const Parsed& parsed) { return parsed.serial != serial; }))
        forget();
    return build(
        passes.size(),
        [&](std::size_t r) { return piecesOf(parseMade(passes[r], textOf, serial)); },
        decimalSeparator);
}

namespace {

// One part's columns and, for each constant column, the text of its one value.
struct PartColumns {
    std::vector<InputColumn> columns;
    std::vector<QString> constantTexts; // per column; empty when not constant
    std::size_t first = 0;              // the part's first row
    std::size_t rows = 0;
};

} // namespace

std::vector<InputColumn>
InputParser::BuildInParts(std::size_t rows, const std::function<QString(std::size_t row)>& textOf,
                          QStringView decimalSeparator, std::size_t parts)
{
    return buildInParts(
        rows,
        [&textOf](InputParser& parser, std::size_t first) -> RowParse {
            return [&parser, &textOf, first](std::size_t r) {
                return parser.piecesOf(parser.parseNew(textOf(first + r), false));
            };
        },
        decimalSeparator, parts);
}

std::vector<InputColumn> InputParser::BuildInParts(const std::vector<ParameterTextBlock>& blocks,
                                                   std::size_t rows, QStringView decimalSeparator,
                                                   std::size_t parts)
{
    const std::size_t first = blocks.empty() ? 0 : blocks.front().firstRecord;
    return buildInParts(
        rows,
        [&blocks, first](InputParser& parser, std::size_t firstRow) -> RowParse {
            // Rows are asked for in order: the block of the last one is where the next one is
            // looked for.
            struct Reading {
                std::size_t block = 0;
                PieceMeanings meanings;
            };
            auto reading = std::make_shared<Reading>();
            reading->block = blocks.empty() ? 0 : BlockOfRecord(blocks, first + firstRow);
            return [&parser, &blocks, from = first + firstRow, reading](std::size_t r) {
                const std::size_t record = from + r;
                while (reading->block + 1 < blocks.size() &&
                       blocks[reading->block + 1].firstRecord <= record)
                    ++reading->block;
                const ParameterTextBlock* block =
                    blocks.empty() ? nullptr : &blocks[reading->block];
                // A row past the texts has none.
                if (!block || record < block->firstRecord ||
                    record - block->firstRecord >= block->Records())
                    return parser.piecesOf(parser.parseNew(QString(), false));
                const std::size_t i = record - block->firstRecord;
                return block->InPieces(i) ? parser.parsePieces(*block, i, reading->meanings)
                                          : parser.piecesOf(parser.parseNew(block->Text(i), false));
            };
        },
        decimalSeparator, parts);
}

std::vector<InputColumn> InputParser::buildInParts(std::size_t rows, const PartParse& partParse,
                                                   QStringView decimalSeparator, std::size_t parts)
{
    const auto whole = [&] {
        InputParser parser;
        return parser.build(rows, partParse(parser, 0), decimalSeparator);
    };
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(rows, 1));
    if (parts < 2)
        return whole();

    // Each part alone, as a build over its rows would make it.
    const auto partOf = [&](std::size_t first, std::size_t count) {
        PartColumns part;
        part.first = first;
        part.rows = count;
        InputParser parser;
        // A constant column's value goes with its text, to compare with the other parts' (a
        // number reads the same from "1" and "1.0").
        part.columns =
            parser.build(count, partParse(parser, first), decimalSeparator, &part.constantTexts);
        return part;
    };
    std::vector<std::future<PartColumns>> running;
    const std::size_t size = (rows + parts - 1) / parts;
    for (std::size_t first = 0; first < rows; first += size)
        running.push_back(
            std::async(std::launch::async, partOf, first, std::min(size, rows - first)));
    std::vector<PartColumns> made;
    for (std::future<PartColumns>& part : running)
        made.push_back(part.get());

    // The columns in the order their names first appear: the first part's, then each further
    // part's new ones.
    QHash<QString, std::size_t> byName;
    std::vector<QString> names;
    for (const PartColumns& part : made) {
        for (const InputColumn& column : part.columns) {
            if (!byName.contains(column.name)) {
                byName.insert(column.name, names.size());
                names.push_back(column.name);
            }
        }
    }
    if (qsizetype(names.size()) > MaxColumns)
        return whole();

    // Per joined column, its column in each part (-1 where the part has none).
    std::vector<std::vector<int>> inPart(names.size(), std::vector<int>(made.size(), -1));
    for (std::size_t k = 0; k < made.size(); ++k) {
        for (std::size_t c = 0; c < made[k].columns.size(); ++c)
            inPart[byName.value(made[k].columns[c].name)][k] = int(c);
    }
    std::vector<InputColumn> columns(names.size());
    for (std::size_t j = 0; j < names.size(); ++j) {
        InputColumn& column = columns[j];
        column.name = names[j];
        bool numeric = true;
        bool constant = rows > 0;
        const QString* constantText = nullptr;
        for (std::size_t k = 0; k < made.size(); ++k) {
            const int c = inPart[j][k];
            if (c < 0) {
                constant = false;
                continue;
            }
            const InputColumn& piece = made[k].columns[std::size_t(c)];
            numeric = numeric && piece.numeric;
            if (!piece.constant) {
                constant = false;
            } else if (constant) {
                const QString& value = made[k].constantTexts[std::size_t(c)];
                if (constantText && *constantText != value)
                    constant = false;
                constantText = &value;
            }
        }
        column.numeric = numeric;
        column.constant = constant;
        if (numeric) {
            // The column's fresh pages are taken by several threads at once: one after the
            // other they cost more than the copy that fills them.
            column.numbers.reserve(rows);
            FillPagesSideBySide({{column.numbers.data(), rows * sizeof(double)}}, made.size());
            column.numbers.assign(rows, std::numeric_limits<double>::quiet_NaN());
        } else
            column.textIds.assign(rows, -1);
        QHash<QString, qint32> textIndex;
        for (std::size_t k = 0; k < made.size(); ++k) {
            const int c = inPart[j][k];
            if (c < 0)
                continue;
            InputColumn& piece = made[k].columns[std::size_t(c)];
            if (numeric) {
                std::copy(piece.numbers.begin(), piece.numbers.end(),
                          column.numbers.begin() + std::ptrdiff_t(made[k].first));
                // Let go of the part's copy at once: the parts and the joined columns together
                // would hold every input twice, a million passes' eight inputs 61 MB more.
                std::vector<double>().swap(piece.numbers);
                continue;
            }
            // Numbers in this part and texts in another: the numbers' texts are gone.
            if (piece.numeric)
                return whole();
            std::vector<qint32> joined(piece.texts.size());
            for (std::size_t t = 0; t < piece.texts.size(); ++t) {
                auto found = textIndex.constFind(piece.texts[t]);
                if (found == textIndex.cend()) {
                    found = textIndex.insert(piece.texts[t], qint32(column.texts.size()));
                    column.texts.push_back(piece.texts[t]);
                }
                joined[t] = *found;
            }
            for (std::size_t r = 0; r < made[k].rows; ++r) {
                const qint32 id = piece.textIds[r];
                column.textIds[made[k].first + r] = id < 0 ? -1 : joined[std::size_t(id)];
            }
            std::vector<qint32>().swap(piece.textIds);
        }
    }
    return columns;
}

std::vector<InputColumn> InputParser::build(std::size_t rows, const RowParse& parseRow,
                                            QStringView decimalSeparator,
                                            std::vector<QString>* constantTexts)
{
    if (parsed_.size() > 4 * rows + 1000)
        forget();

    // Per column (by name id), the value id of every row; -1 where the row lacks it.
    std::vector<qint32> columnOfName;
    std::vector<std::vector<qint32>> ids;
    std::vector<qint32> nameOfColumn;
    for (std::size_t r = 0; r < rows; ++r) {
        const RowPieces row = parseRow(r);
        for (std::size_t p = 0; p < row.count; ++p) {
            const Piece piece = row.pieces[p];
            if (std::size_t(piece.name) >= columnOfName.size())
                columnOfName.resize(std::size_t(piece.name) + 1, -1);
            qint32& column = columnOfName[std::size_t(piece.name)];
            if (column < 0) {
                column = qint32(ids.size());
                ids.emplace_back(rows, -1);
                nameOfColumn.push_back(piece.name);
            }
            if (piece.value >= 0)
                ids[std::size_t(column)][r] = piece.value;
        }
    }

    // A number per distinct value, read once.
    std::vector<double> numberOf(values_.Size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<bool> numberRead(values_.Size(), false);
    const auto number = [&](qint32 id) {
        if (!numberRead[std::size_t(id)]) {
            numberRead[std::size_t(id)] = true;
            if (auto value = InputNumber(values_.Text(id), decimalSeparator))
                numberOf[std::size_t(id)] = *value;
        }
        return numberOf[std::size_t(id)];
    };

    std::vector<InputColumn> columns(ids.size());
    if (constantTexts)
        constantTexts->assign(ids.size(), QString());
    for (std::size_t c = 0; c < ids.size(); ++c) {
        InputColumn& column = columns[c];
        const std::vector<qint32>& rowIds = ids[c];
        column.name = names_.Text(nameOfColumn[c]);
        bool numeric = true;
        bool constant = rows > 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const qint32 id = rowIds[r];
            if (id < 0) {
                constant = false;
                continue;
            }
            if (id != rowIds[0])
                constant = false;
            if (numeric && std::isnan(number(id)))
                numeric = false;
        }
        column.numeric = numeric;
        column.constant = constant;
        if (constant && constantTexts)
            (*constantTexts)[c] = values_.Text(rowIds[0]);
        if (numeric) {
            column.numbers.resize(rows);
            for (std::size_t r = 0; r < rows; ++r)
                column.numbers[r] = rowIds[r] < 0 ? std::numeric_limits<double>::quiet_NaN()
                                                  : numberOf[std::size_t(rowIds[r])];
        } else {
            QHash<qint32, qint32> local;
            column.textIds.resize(rows);
            for (std::size_t r = 0; r < rows; ++r) {
                const qint32 id = rowIds[r];
                if (id < 0) {
                    column.textIds[r] = -1;
                    continue;
                }
                auto found = local.constFind(id);
                if (found == local.cend()) {
                    found = local.insert(id, qint32(column.texts.size()));
                    column.texts.push_back(values_.Text(id));
                }
                column.textIds[r] = *found;
            }
        }
    }
    return columns;
}

} // namespace vantrel
