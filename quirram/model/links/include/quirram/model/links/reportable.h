// The base of everything reported: an item's index, its links and the parts of its report that
// list references and display formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quirram/model/files/fmt_file.h"
#include "quirram/model/links/link.h"

namespace xml {
class CElement;
}

namespace drf {

class IReportSet;

/// The catalog, a set and each item derive from it. It owns the item's index within its
/// resource file (0 for the catalog and a set) and its links, held once each under
/// CLink::operator< and written in its order.
class CReportable {
public:
    CReportable() = default;
    explicit CReportable(int32_t index) : index_(index) {}
    CReportable(const CReportable&) = default;
    CReportable& operator=(const CReportable&) = default;
    virtual ~CReportable() = default;

    int32_t GetIndex() const { return index_; }

    /// Takes the link; answers whether it was new (a link equal under CLink::operator< to one
    /// held is not taken).
    bool AddLink(const CLink& link);
    /// The links held, each once; in CLink order while they are few, else in the order taken.
    const std::vector<CLink>& GetLinks() const { return links_; }

    /// Appends "refs" with one "ref" a link (CLink::WriteRef) to `parent`; nothing when there
    /// are no links.
    void WriteRefs(const IReportSet& set, xml::CElement& parent) const;

    /// Appends "formats" with one "format" (its specification text, its full name as "id") for
    /// each record of the set's format file that applies to `typeName`, in full-name order, and
    /// counts them; nothing when none applies (a format file that cannot be read has none).
    /// Always true.
    bool WriteFormats(const std::string& typeName, IReportSet& set, xml::CElement& parent,
                      uint32_t& count) const;

    /// Formats a test value of `size` zero bytes with each record of the set's format file that
    /// applies to `typeName`, by the name the formatter library knows the record by, and logs
    /// warning 249 for each that fails. Nothing is tried for a size of 0. Always true.
    bool ValidateFormats(const std::string& typeName, IReportSet& set, uint32_t size) const;

    /// The records of the set's format file that apply to `typeName`, keyed by full name: what
    /// both of the above collect, for a caller that does both with one collection.
    static CFmtFile::TypeRecords ApplyingRecords(const std::string& typeName, IReportSet& set);
    static bool WriteFormats(const CFmtFile::TypeRecords& records, xml::CElement& parent,
                             uint32_t& count);
    static bool ValidateFormats(const CFmtFile::TypeRecords& records, const std::string& typeName,
                                IReportSet& set, uint32_t size);

protected:
    void SetIndex(int32_t index) { index_ = index; }

private:
    // A few links are kept sorted in one block rather than a node each. A referee of many
    // items (a standard type) would move its links along at every one taken: past
    // kSortedLinks they stand in the order taken and `order_` holds their positions sorted.
    static constexpr size_t kSortedLinks = 16;
    int32_t index_ = 0;
    std::vector<CLink> links_;
    std::vector<uint32_t> order_;
};

}  // namespace drf
