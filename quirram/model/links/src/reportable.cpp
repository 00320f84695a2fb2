// The base of everything reported: an item's index, its links and the parts of its report that
// list references and display formats.
#include "quirram/model/links/reportable.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/fmt_file.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/links/report_set.h"

namespace drf {

namespace {

// A long specification with a quoted format string gets a blank after each "," of its
// argument list, so that the report can break the line there.
constexpr size_t kLongSpecification = 48;

// Most specifications are shown as they are: only one that changes is made anew, in `spaced`.
std::string_view spacedSpecification(const std::string& spec, std::string& spaced) {
    if (spec.size() <= kLongSpecification || spec.find('"', 1) == std::string::npos) {
        return spec;
    }
    const size_t lastQuote = spec.rfind('"');
    spaced.assign(spec, 0, lastQuote);
    for (size_t i = lastQuote; i < spec.size(); ++i) {
        spaced += spec[i];
        if (spec[i] == ',') {
            spaced += ' ';
        }
    }
    return spaced;
}

}  // namespace

// The format file comes from the format-file cache after its first read.
CFmtFile::TypeRecords CReportable::ApplyingRecords(const std::string& typeName, IReportSet& set) {
    return CFmtFile::RecordsForType(set.GetFormatter().GetFormatPath(), typeName);
}

bool CReportable::AddLink(const CLink& link) {
    if (order_.empty()) {
        auto at = std::lower_bound(links_.begin(), links_.end(), link);
        if (at != links_.end() && !(link < *at)) {
            return false;
        }
        if (links_.size() < kSortedLinks) {
            if (links_.empty()) {
                // Most referees have a few links; one block holds them.
                links_.reserve(4);
                at = links_.begin();
            }
            links_.insert(at, link);
            return true;
        }
        // Many: the links stay where they are, sorted as they are now.
        order_.resize(links_.size());
        for (uint32_t i = 0; i < order_.size(); ++i) {
            order_[i] = i;
        }
    }
    auto at = std::lower_bound(order_.begin(), order_.end(), link,
                               [this](uint32_t held, const CLink& l) { return links_[held] < l; });
    if (at != order_.end() && !(link < links_[*at])) {
        return false;
    }
    order_.insert(at, static_cast<uint32_t>(links_.size()));
    links_.push_back(link);
    return true;
}

void CReportable::WriteRefs(const IReportSet& set, xml::CElement& parent) const {
    if (links_.empty()) {
        return;
    }
    xml::CElement* refs = parent.AddChild("refs");
    if (order_.empty()) {
        for (const CLink& link : links_) {
            link.WriteRef(set, *refs);
        }
        return;
    }
    for (uint32_t held : order_) {
        links_[held].WriteRef(set, *refs);
    }
}

bool CReportable::WriteFormats(const std::string& typeName, IReportSet& set, xml::CElement& parent,
                               uint32_t& count) const {
    return WriteFormats(ApplyingRecords(typeName, set), parent, count);
}

bool CReportable::WriteFormats(const CFmtFile::TypeRecords& records, xml::CElement& parent,
                               uint32_t& count) {
    count = 0;
    if (records.empty()) {
        return true;
    }
    xml::CElement* formats = parent.AddChild("formats");
    std::string spaced;
    for (const CFmtFile::TypeRecords::Entry* entry : records) {
        const auto& [fullName, record] = *entry;
        formats->AddChild("format", spacedSpecification(record.GetSpec(), spaced))
            ->SetAttribute("id", fullName);
        ++count;
    }
    return true;
}

bool CReportable::ValidateFormats(const std::string& typeName, IReportSet& set,
                                  uint32_t size) const {
    if (size == 0) {
        return true;
    }
    return ValidateFormats(ApplyingRecords(typeName, set), typeName, set, size);
}

bool CReportable::ValidateFormats(const CFmtFile::TypeRecords& records, const std::string& typeName,
                                  IReportSet& set, uint32_t size) {
    if (size == 0) {
        return true;
    }
    const std::vector<uint8_t> zeros(size, 0);
    // Each try fills the text, and the reason when it fails: their room serves every record.
    std::string specName;
    std::string text;
    std::string err;
    for (const CFmtFile::TypeRecords::Entry* entry : records) {
        const auto& [fullName, record] = *entry;
        // The library keeps the default marks as flags, not in the name: the record is asked
        // for by its name and qualifier alone, as GetSpecName gives them.
        specName.assign(record.GetName());
        specName += '#';
        specName += record.GetQualifier();
        if (!set.GetFormatter().Format(specName, 0, zeros.size(), zeros.data(), text, &err)) {
            quirram::LogId(1, 249, fullName, typeName, size, err);
        }
    }
    return true;
}

}  // namespace drf
