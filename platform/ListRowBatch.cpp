/*
 * Packs texts end to end in one growing buffer, with their lengths alone marking where each
 * begins.
 */
#include "platform/ListRowBatch.h"

#include <algorithm>

namespace vantrel {

char16_t* ListRowBatch::AppendText(qsizetype length)
{
    const std::size_t at = size_;
    const std::size_t size = at + static_cast<std::size_t>(length);
    if (size > capacity_) {
        // Ten more characters on a full 4096 give 8192; the move ends pointers handed out earlier.
        const std::size_t capacity = std::max({size, 2 * capacity_, std::size_t(4096)});
        auto chars = std::make_unique_for_overwrite<char16_t[]>(capacity);
        std::copy(chars_.get(), chars_.get() + at, chars.get());
        chars_ = std::move(chars);
        capacity_ = capacity;
    }
    size_ = size;
    lengths_.push_back(static_cast<std::uint32_t>(length));
    return chars_.get() + at;
}

void ListRowBatch::AppendText(QStringView text)
{
    char16_t* out = AppendText(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), out);
}

void ListRowBatch::Clear()
{
    // The buffer and its capacity stay, so refilling up to that size allocates no new one.
    size_ = 0;
    lengths_.clear();
}

} // namespace vantrel
