#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vantrel {

// The values of one table column: either a view of a vector another object holds (the records'
// own figures and inputs, kept alive through `owner`), or a vector of the column's own (derived
// figures, the stability score, front ranks). A view costs nothing per cell, so a table over a
// million records holds only what it computes itself.
//
// It reads as a const std::vector<T>: the vector's address stays the same for the column's life
// (an own vector is changed in place), so a pointer to Values() stays good while the column is.
// A copy shares a view and copies an own vector: two tables never write into one vector.
template <typename T> class SharedColumn {
public:
    SharedColumn() : SharedColumn(std::vector<T>{}) {}
    explicit SharedColumn(std::vector<T> own)
        : own_(std::make_shared<std::vector<T>>(std::move(own))), values_(own_.get())
    {
    }
    // A view of values, which owner keeps alive.
    SharedColumn(std::shared_ptr<const void> owner, const std::vector<T>& values)
        : owner_(std::move(owner)), values_(&values)
    {
    }
    SharedColumn(const SharedColumn& other)
        : own_(other.own_ ? std::make_shared<std::vector<T>>(*other.own_) : nullptr),
          owner_(other.owner_), values_(own_ ? own_.get() : other.values_)
    {
    }
    SharedColumn& operator=(const SharedColumn& other)
    {
        if (this != &other)
            *this = SharedColumn(other);
        return *this;
    }
    SharedColumn(SharedColumn&&) noexcept = default;
    SharedColumn& operator=(SharedColumn&&) noexcept = default;
    // Own values: replaced in place when the column has its own vector, so that pointers to it
    // stay good; a view becomes a vector of its own.
    SharedColumn& operator=(std::vector<T> own)
    {
        if (own_) {
            *own_ = std::move(own);
        } else {
            own_ = std::make_shared<std::vector<T>>(std::move(own));
            owner_.reset();
            values_ = own_.get();
        }
        return *this;
    }

    // A view of the same values that keeps them alive, without a copy: for a reader of values
    // that nothing changes in place any more.
    SharedColumn Shared() const { return own_ ? SharedColumn(own_, *own_) : *this; }

    const std::vector<T>& Values() const { return *values_; }
    operator const std::vector<T>&() const { return *values_; }
    // The column's own vector to change in place; null for a view.
    std::vector<T>* Own() { return own_.get(); }
    bool IsView() const { return !own_; }

    std::size_t size() const { return values_->size(); }
    bool empty() const { return values_->empty(); }
    const T& operator[](std::size_t i) const { return (*values_)[i]; }
    auto begin() const { return values_->begin(); }
    auto end() const { return values_->end(); }
    const T* data() const { return values_->data(); }

private:
    std::shared_ptr<std::vector<T>> own_;
    std::shared_ptr<const void> owner_;
    const std::vector<T>* values_ = nullptr;
};

} // namespace vantrel
