#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {

// Where the seven list texts of each record lie among all records' characters, which follow one
// another record after record: per record where its first text starts, and each text's length
// in a byte. A length of 255 or more is kept apart. Eleven bytes a record where seven starts
// took 28: a million records' texts are short figures.
class RecordTextPlaces {
public:
    static constexpr std::size_t TextsPerRecord = 7;

    RecordTextPlaces() { starts_.push_back(0); }

    // Appends records by the lengths of their texts, seven per record.
    void Append(const std::uint32_t* lengths, std::size_t records);
    // Room for this many more records; a hint (what cannot be had is not made).
    void Reserve(std::size_t records);
    // Every record's texts empty, the records kept.
    void MakeEmpty();

    std::size_t Records() const { return starts_.size() - 1; }
    // Where text `text` (0 to 6) of the record starts, and its length.
    std::pair<std::uint32_t, std::uint32_t> Place(std::size_t record, std::size_t text) const;
    // The characters of all texts.
    std::uint32_t End() const { return starts_.back(); }
    std::size_t StoredBytes() const;

    // The vectors filled record by record, for room advice.
    const std::vector<std::uint32_t>& Starts() const { return starts_; }
    const std::vector<std::uint8_t>& Lengths() const { return lengths_; }

private:
    static constexpr std::uint8_t Long = 255;
    // The length at a place in lengths_: the byte, or the long length kept apart.
    std::uint32_t length(std::size_t at) const
    {
        return lengths_[at] != Long ? lengths_[at] : longLength(at);
    }
    std::uint32_t longLength(std::size_t at) const;

    std::vector<std::uint32_t> starts_; // one more than the records: the end of the last
    std::vector<std::uint8_t> lengths_;
    // The lengths of Long or more, by their place in lengths_, in order.
    std::vector<std::pair<std::size_t, std::uint32_t>> long_;
};

} // namespace vantrel
