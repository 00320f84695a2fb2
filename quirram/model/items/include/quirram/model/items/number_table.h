// Members of an item by their number, in one block in number order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace drf {

/// What an item holds of its members by number (a profile's members by index, an
/// enumeration's by value): sorted by number, one member a number, in one block rather than a
/// node each. Looks up and walks as a map of number to member does.
template <class Key, class T>
class CNumberTable {
public:
    using value_type = std::pair<Key, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const_iterator find(Key number) const {
        auto at = lowerBound(number);
        return at != entries_.end() && at->first == number ? at : entries_.end();
    }
    size_t count(Key number) const { return find(number) != end() ? 1 : 0; }
    /// The member of that number; std::out_of_range when there is none.
    const T& at(Key number) const {
        auto found = find(number);
        if (found == end()) {
            throw std::out_of_range("no member of that number");
        }
        return found->second;
    }

    void reserve(size_t count) { entries_.reserve(count); }
    /// Makes the member of a number above every one held, at the end.
    template <class... Args>
    T& append(Key number, Args&&... args) {
        return entries_
            .emplace_back(std::piecewise_construct, std::forward_as_tuple(number),
                          std::forward_as_tuple(std::forward<Args>(args)...))
            .second;
    }
    /// The member of that number becomes `member`, in its place.
    void insert_or_assign(Key number, T&& member) {
        auto at = lowerBound(number);
        if (at != entries_.end() && at->first == number) {
            entries_[static_cast<size_t>(at - entries_.cbegin())].second = std::move(member);
        } else {
            entries_.emplace(at, number, std::move(member));
        }
    }

private:
    const_iterator lowerBound(Key number) const {
        return std::lower_bound(entries_.begin(), entries_.end(), number,
                                [](const value_type& entry, Key n) { return entry.first < n; });
    }

    std::vector<value_type> entries_;
};

}  // namespace drf
