// A resource file set for the tests: excluded or not, a report location, a value formatter.
#pragma once

#include <cstdlib>

#include "quirram/model/links/link.h"
#include "quirram/model/links/report_set.h"

namespace linktest {

class FakeSet : public drf::IReportSet {
public:
    FakeSet() = default;
    explicit FakeSet(drf::CLink location, bool excluded = false)
        : location_(std::move(location)), excluded_(excluded) {}

    bool IsExcluded() const override { return excluded_; }
    const drf::CLink& GetLocation() const override { return location_; }
    CFormatter& GetFormatter() override { std::abort(); }

private:
    drf::CLink location_;
    bool excluded_ = false;
};

}  // namespace linktest
