#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// Rows to append to a list in one step: their texts side by side in one buffer, a fixed number
// of texts per row (from column 1 on). Readers fill it without making a string per cell.
class ListRowBatch {
public:
    explicit ListRowBatch(int textsPerRow) : textsPerRow_(textsPerRow < 1 ? 1 : textsPerRow) {}

    // Room for the next text of the current row, length characters long, to be written by the
    // caller at once; a row is complete after TextsPerRow() texts.
    char16_t* AppendText(qsizetype length);
    void AppendText(QStringView text);

    int TextsPerRow() const { return textsPerRow_; }
    // The texts appended so far, side by side, and the length of each.
    const char16_t* Characters() const { return chars_.get(); }
    const std::vector<std::uint32_t>& Lengths() const { return lengths_; }
    int RowCount() const { return static_cast<int>(lengths_.size() / std::size_t(textsPerRow_)); }
    bool IsEmpty() const { return lengths_.empty(); }
    // Characters held, for callers that hand over batches by size.
    std::size_t CharacterCount() const { return size_; }
    void Clear();

private:
    // Grown without being filled first: every character is written by the caller at once.
    std::unique_ptr<char16_t[]> chars_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::uint32_t> lengths_;
    int textsPerRow_;
};

} // namespace vantrel
