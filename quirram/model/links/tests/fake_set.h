// A resource file set for the tests: excluded or not, a report location, a value formatter.
#pragma once

#include <string>
#include <utility>

#include "quirram/model/files/formatter.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/report_set.h"

namespace linktest {

class FakeSet : public drf::IReportSet {
public:
    FakeSet() = default;
    explicit FakeSet(drf::CLink location, bool excluded = false)
        : location_(std::move(location)), excluded_(excluded) {}
    FakeSet(const std::string& formatPath, const std::string& typePath)
        : formatter_(formatPath, typePath) {}

    bool IsExcluded() const override { return excluded_; }
    const drf::CLink& GetLocation() const override { return location_; }
    CFormatter& GetFormatter() override { return formatter_; }

private:
    drf::CLink location_;
    bool excluded_ = false;
    CFormatter formatter_;
};

}  // namespace linktest
