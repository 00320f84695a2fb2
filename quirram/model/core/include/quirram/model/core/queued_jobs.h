// Where the queued jobs of a report are, by the set they report.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quirram {

/// The places in a report's job queue of the jobs of each set (by the set's identity text), and
/// whether a whole-catalog job is queued. Only those can cover a new job, so checking one does
/// not walk the whole queue: a catalog's jobs are queued in time linear in their number.
class CQueuedJobs {
public:
    /// The job at `place` of the queue reports the set of that identity text, or the whole
    /// catalog.
    void Add(std::size_t place, const std::string& setText, bool wholeCatalog) {
        if (wholeCatalog) {
            wholeCatalog_ = true;
        }
        std::vector<std::size_t>& places = bySet_[setText];
        // A set reports its kinds as jobs of their own: room for them is made at once.
        if (places.empty()) {
            places.reserve(kJobsOfSet);
        }
        places.push_back(place);
    }

    bool HasWholeCatalog() const { return wholeCatalog_; }

    /// The places of the queued jobs of that set, oldest first; empty when it has none.
    std::span<const std::size_t> OfSet(const std::string& setText) const {
        auto found = bySet_.find(setText);
        if (found == bySet_.end()) {
            return {};
        }
        return found->second;
    }

private:
    // A set's own job and one for each of its four kinds.
    static constexpr std::size_t kJobsOfSet = 5;
    std::unordered_map<std::string, std::vector<std::size_t>> bySet_;
    bool wholeCatalog_ = false;
};

}  // namespace quirram
