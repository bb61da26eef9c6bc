#pragma once

#include <optional>

namespace vantrel {

// The selected row of a view of the pass list (rows count from 1), for the parts of the program
// that read or move it without knowing the view.
class RowSelection {
public:
    virtual ~RowSelection() = default;
    // The selected row, or none.
    virtual std::optional<int> SelectedItem() const = 0;
    // Selects the row and makes it the current one; a row outside the list changes nothing.
    virtual void SetSelected(int index) = 0;
};

} // namespace vantrel
