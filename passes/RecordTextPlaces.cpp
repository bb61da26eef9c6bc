/*
 * Turns text lengths into start positions and finds a text's place from them. Append carries a
 * running end from record to record and stores a byte per text; Place starts at the record and
 * adds the lengths before the wanted text.
 */
#include "passes/RecordTextPlaces.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vantrel {

void RecordTextPlaces::Append(const std::uint32_t* lengths, std::size_t records)
{
    std::uint32_t end = starts_.back();
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t t = 0; t < TextsPerRecord; ++t) {
            const std::uint32_t length = lengths[r * TextsPerRecord + t];
            // 255 itself counts as long, since that byte is the marker. A length of 300 is stored
            // as 255, with its place and 300 in long_.
            if (length >= Long) {
                long_.emplace_back(lengths_.size(), length);
                lengths_.push_back(Long);
            } else {
                lengths_.push_back(std::uint8_t(length));
            }
            end += length;
        }
        starts_.push_back(end);
    }
}

void RecordTextPlaces::Reserve(std::size_t records)
{
    try {
        starts_.reserve(starts_.size() + records);
        lengths_.reserve(lengths_.size() + records * TextsPerRecord);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

void RecordTextPlaces::MakeEmpty()
{
    std::fill(starts_.begin(), starts_.end(), 0);
    std::fill(lengths_.begin(), lengths_.end(), 0);
    long_.clear();
}

std::uint32_t RecordTextPlaces::longLength(std::size_t at) const
{
    // Append adds places in rising order, so a binary search works. The byte at this place must be
    // Long, or no matching pair exists.
    const auto found = std::lower_bound(long_.begin(), long_.end(), at,
                                        [](const std::pair<std::size_t, std::uint32_t>& e,
                                           std::size_t place) { return e.first < place; });
    return found->second;
}

std::pair<std::uint32_t, std::uint32_t> RecordTextPlaces::Place(std::size_t record,
                                                                std::size_t text) const
{
    const std::size_t first = record * TextsPerRecord;
    // Text 2 of record 3 starts at starts_[3] plus the lengths at places 21 and 22.
    std::uint32_t start = starts_[record];
    for (std::size_t t = 0; t < text; ++t)
        start += length(first + t);
    return {start, length(first + text)};
}

std::size_t RecordTextPlaces::StoredBytes() const
{
    return starts_.size() * sizeof(std::uint32_t) + lengths_.size() +
           long_.size() * sizeof(std::pair<std::size_t, std::uint32_t>);
}

} // namespace vantrel
