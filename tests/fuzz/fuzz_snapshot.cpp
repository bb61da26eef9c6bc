// The step back's reading of a snapshot, against a plain model of the format written here: a
// line is everything up to the first CR LF, its fields are what lies between ";", and a snapshot
// is sound when every line (the last one too) ends in CR LF and has exactly seven fields.
// CheckSnapshot must call a snapshot sound exactly when the model does, with the model's counts
// of rows and characters (the room the step back reserves), and on a sound snapshot the reader
// must give the model's rows field for field, both as texts and as the batches the step back
// appends to the list. On any bytes the lenient reader still gives no more rows than lines and
// never more than seven fields.
#include "filter/Snapshots.h"
#include "passes/PassList.h"
#include "platform/Cp1251.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using ModelRow = std::vector<std::string_view>;

// The rows of a sound snapshot, or nothing.
std::optional<std::vector<ModelRow>> ModelRows(std::string_view text)
{
    std::vector<ModelRow> rows;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(pos, end - pos);
        ModelRow fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t separator = line.find(';', start);
            if (separator == std::string_view::npos) {
                fields.push_back(line.substr(start));
                break;
            }
            fields.push_back(line.substr(start, separator - start));
            start = separator + 1;
        }
        if (fields.size() != 7)
            return std::nullopt;
        rows.push_back(fields);
        pos = end + 2;
    }
    return rows;
}

QString Decoded(std::string_view field)
{
    return vantrel::DecodeCp1251(QByteArrayView(field.data(), qsizetype(field.size())));
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<QStringList> rows = vantrel::ParseSnapshot(bytes);
    Require(static_cast<qsizetype>(rows.size()) <= bytes.size() + 1);
    for (const QStringList& row : rows)
        Require(row.size() == vantrel::SnapshotReader::FieldCount);

    const vantrel::SnapshotCheck check = vantrel::CheckSnapshot(bytes);
    const std::optional<std::vector<ModelRow>> model = ModelRows(text);
    Require(check.Sound() == model.has_value());
    if (!model) {
        Require(check.damagedLine >= 1 && check.damagedLine <= qint64(size) + 1);
        return 0;
    }
    qint64 characters = 0;
    for (const ModelRow& row : *model) {
        for (const std::string_view field : row)
            characters += qint64(field.size());
    }
    Require(check.rows == qint64(model->size()));
    Require(check.characters == characters);

    Require(rows.size() == model->size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int f = 0; f < vantrel::SnapshotReader::FieldCount; ++f)
            Require(rows[r][f] == Decoded((*model)[r][std::size_t(f)]));
    }

    // As the step back puts them in the list: room reserved from the check, rows in batches.
    vantrel::PassList list;
    for (int c = 0; c < vantrel::SnapshotReader::FieldCount; ++c)
        list.AddColumn(QString::number(c + 1));
    list.Reserve(std::size_t(check.rows), std::size_t(check.characters));
    vantrel::SnapshotReader reader(bytes);
    vantrel::ListRowBatch batch(vantrel::SnapshotReader::FieldCount);
    while (!reader.AtEnd())
        reader.NextInto(batch);
    list.AddRows(batch);
    Require(list.Count() == int(model->size()));
    for (int r = 1; r <= list.Count(); ++r) {
        for (int c = 1; c <= vantrel::SnapshotReader::FieldCount; ++c)
            Require(list.Cell(r, c) == Decoded((*model)[std::size_t(r - 1)][std::size_t(c - 1)]));
    }
    return 0;
}
