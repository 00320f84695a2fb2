// A reference from one reported item to another: the referring item's link and the referee's.
#pragma once

#include <string>

#include "quirram/model/links/link.h"

namespace drf {

class IReportSet;

/// Pairs the location of a referring item ("from") with the location of the item it refers to
/// ("to"); the set's link resolution fills in "to".
class CCrossReference {
public:
    CCrossReference() = default;
    /// From = the set's report location with the item and file replaced; to = a default link.
    CCrossReference(const IReportSet& set, const std::string& itemName,
                    const std::string& fileName);
    /// Made anew as that constructor makes it, in the room this one's links have: an item's
    /// references, one after another, need not make their texts again.
    void Reset(const IReportSet& set, const std::string& itemName, const std::string& fileName);
    CCrossReference(const CCrossReference&) = default;
    CCrossReference& operator=(const CCrossReference&) = default;
    virtual ~CCrossReference() = default;

    CLink& GetFrom() { return from_; }
    const CLink& GetFrom() const { return from_; }
    CLink GetFromCopy() const { return from_; }
    void SetFrom(const CLink& from) { from_ = from; }

    CLink& GetTo() { return to_; }
    const CLink& GetTo() const { return to_; }
    CLink GetToCopy() const { return to_; }
    void SetTo(const CLink& to) { to_ = to; }

private:
    CLink from_;
    CLink to_;
};

}  // namespace drf
