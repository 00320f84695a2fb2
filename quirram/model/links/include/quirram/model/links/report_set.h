// What links and reportable items ask of the resource file set that reports them.
#pragma once

class CFormatter;

namespace drf {

class CLink;

/// Implemented by the resource file set: whether it is left out of the report, where its
/// report files go and the value formatter bound to its type and format files.
class IReportSet {
public:
    virtual ~IReportSet() = default;

    /// The set is left out of the report: references to it carry no address.
    virtual bool IsExcluded() const = 0;
    /// Where the set's report files are or will be.
    virtual const CLink& GetLocation() const = 0;
    /// The set's value formatter; it opens its format file on first use.
    virtual CFormatter& GetFormatter() = 0;
};

}  // namespace drf
