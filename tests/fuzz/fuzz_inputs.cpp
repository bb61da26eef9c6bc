// The input parser and the analysis table on arbitrary parameter texts: every column has one
// entry per pass, a text column's indexes point into its values, a numeric column holds numbers
// or NaN, a constant column has one value everywhere, and a second build gives the same table.
// The same lines' bytes, cut into pieces as the records keep parameter texts, read back byte for
// byte, and parsed from the pieces into the columns the texts give.
#include "analysis/AnalysisTable.h"
#include "analysis/RowQuery.h"
#include "passes/InputColumns.h"
#include "passes/ParameterTextBlock.h"
#include "platform/Cp1251.h"
#include "tests/support/SameInputColumns.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantrel;
    // Passes are cut at line breaks; the first byte of a line picks its pass number, so repeats
    // and changed texts of one pass are met too.
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    SourceRows rows;
    for (const QString& line : all.split(u'\n')) {
        rows.pass.push_back(QString::number(line.isEmpty() ? 0 : line[0].unicode() % 8));
        for (auto& figure : rows.figures)
            figure.push_back(line.left(3));
        rows.parameters.push_back(line);
    }
    InputParser parser;
    AnalysisTable first(rows, u",", parser);
    const AnalysisTable again(rows, u",", parser);
    if (first.ColumnCount() != again.ColumnCount() || first.RowCount() != rows.Count())
        std::abort();
    for (int c = 0; c < first.ColumnCount(); ++c) {
        const TableColumn& column = first.Column(c);
        if (column.name != again.Column(c).name)
            std::abort();
        const std::size_t n = column.numeric ? column.numbers.size() : column.textIds.size();
        if (n != std::size_t(first.RowCount()))
            std::abort();
        for (std::size_t r = 0; r < n; ++r) {
            if (!column.numeric) {
                const qint32 id = column.textIds[r];
                if (id < -1 || id >= qint32(column.texts.size()) ||
                    column.textIds[r] != again.Column(c).textIds[r])
                    std::abort();
                if (column.constant && id != column.textIds[0])
                    std::abort();
            } else {
                const double x = column.numbers[r];
                const double y = again.Column(c).numbers[r];
                if (!(x == y || (std::isnan(x) && std::isnan(y))))
                    std::abort();
            }
        }
    }
    RowQuery query;
    query.SetTable(&first);
    for (int c = 0; c < first.ColumnCount() && c < 4; ++c)
        query.ClickSort(c, true);
    query.SetRange({first.Column(first.ColumnCount() - 1).name, 0.0, 1.0});
    if (query.Shown().size() > std::size_t(first.RowCount()))
        std::abort();
    (void)query.Statistics();

    // Lines whose first byte is odd count as UTF-16 code units, the others as code-page bytes.
    std::vector<std::uint32_t> lengths;
    std::vector<QByteArrayView> lines;
    const char* const bytes = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start <= size;) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        std::size_t length = end - start;
        const bool wide = length > 0 && (bytes[start] & 1) != 0;
        if (wide)
            length &= ~std::size_t(1);
        lines.emplace_back(bytes + start, qsizetype(length));
        lengths.push_back(std::uint32_t(length) | (wide ? ParameterTextBlock::WideText : 0));
        start = end + 1;
    }
    std::string joined;
    for (const QByteArrayView line : lines)
        joined.append(line.data(), std::size_t(line.size()));
    std::vector<ParameterTextBlock> blocks;
    blocks.push_back(CutIntoPieces(joined.data(), lengths, 0));
    const ParameterTextBlock& block = blocks.front();
    std::vector<QString> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool wide = (lengths[i] & ParameterTextBlock::WideText) != 0;
        QString expected;
        if (wide) {
            expected.resize(lines[i].size() / 2);
            std::memcpy(expected.data(), lines[i].data(), std::size_t(lines[i].size()));
        } else {
            expected = DecodeCp1251(lines[i]);
        }
        if (block.Text(i) != expected)
            std::abort();
        texts.push_back(expected);
    }
    // The pieces parsed as they are kept give the columns of the texts parsed.
    InputParser textParser;
    const std::vector<InputColumn> fromTexts = textParser.Build(texts, u",");
    for (const std::size_t parts : {1, 3}) {
        const std::vector<InputColumn> fromPieces =
            InputParser::BuildInParts(blocks, texts.size(), u",", parts);
        if (!test::SameInputColumns(fromPieces, fromTexts))
            std::abort();
    }
    return 0;
}
