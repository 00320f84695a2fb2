// Helpers of the item tests: sample sets loaded through the access library, a catalog that
// resolves references between them, and the texts items write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quirram/model/core/id.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/cpt.h"
#include "quirram/model/items/enumt.h"
#include "quirram/model/items/fpt.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/items/nvt.h"
#include "quirram/model/links/link.h"
#include "quirram/model/types/link_resolver.h"
#include "test_support.h"

namespace itemstest {

inline std::string samplePath(const std::string& rel) {
    return std::string(MIRABUS_SAMPLES_DIR) + "/Types/" + rel;
}
inline std::string fixturePath(const std::string& name) {
    return std::string(MIRABUS_TEST_DIR) + "/fixtures/" + name;
}

/// Points the string service at a catalog folder (the samples' by default), English first, for
/// the life of the object.
class ServiceOn {
public:
    explicit ServiceOn(const std::string& folder = samplePath(""));
    ~ServiceOn();
};

/// One resource file set: its type and profile files (either may be missing), its items loaded
/// by index, and what its items ask of it.
class SampleSet : public drf::IItemSet {
public:
    /// `files` is the path without extension; `name` the identity's name (the set's path as
    /// the catalog reports it, unless a test wants another); `profileFiles` the profile file's
    /// path without extension when it is not `files`. The value formatter works on copies of
    /// the type and format files.
    SampleSet(const std::string& programId, uint32_t scope, const std::string& files,
              drf::CLink location, std::string name = "", const std::string& profileFiles = "");

    /// Loads every item of both files by index.
    void LoadAll();

    bool IsExcluded() const override { return excluded; }
    const drf::CLink& GetLocation() const override { return location_; }
    CFormatter& GetFormatter() override { return formatter_; }
    const CId& GetScriptIdentity() const override { return id_; }
    uint32_t GetTypeFileMajorVersion() const override { return 1; }
    uint32_t GetTypeFileMinorVersion() const override { return 2; }
    std::string GetTypeFileDescription() const override { return "Sample types."; }
    std::string GetTypeFileCreator() const override { return "The tests"; }
    drf::CSet& GetCatalogSet() override;
    bool FindCptByIndex(uint32_t index, const drf::CCpt*& item) const override;

    const drf::CTypeFile& types() const { return types_; }
    const drf::CFptFile& profiles() const { return profiles_; }
    uint32_t scope() const { return id_.GetScope(); }

    bool excluded = false;
    std::map<uint32_t, drf::CNvt> nvts;
    std::map<uint32_t, drf::CCpt> cpts;
    std::map<uint32_t, drf::CEnumt> enums;
    /// By key.
    std::map<uint32_t, drf::CFpt> fpts;

private:
    CId id_;
    drf::CLink location_;
    // The formatter compiles copies, so that its listing is not written beside the samples.
    testsupport::TempDir copies_;
    CFormatter formatter_;
    drf::CTypeFile types_;
    drf::CFptFile profiles_;
};

/// Resolves references between the sets it holds, one set a scope, as the catalog does: the
/// target is the holder's location with the referee's name and report file, and the referee
/// learns who refers to it. It is the newest catalog while it lives.
class SampleCatalog : public drf::ILinkResolver, public drf::IItemCatalog {
public:
    SampleCatalog();
    ~SampleCatalog() override;
    SampleCatalog(const SampleCatalog&) = delete;
    SampleCatalog& operator=(const SampleCatalog&) = delete;

    void Add(SampleSet& set) { sets_[set.scope()] = &set; }

    bool ResolveLink(drf::CSet& set, uint32_t kind, uint32_t fileKind, uint32_t scope,
                     uint32_t index, uint32_t& counter, drf::CCrossReference& crossReference,
                     drf::CReportable** referee, std::string* err) override;
    bool FindSetByReference(drf::IItemSet& set, uint32_t fileKind, uint32_t scope,
                            drf::IItemSet*& out) override;

    /// Resolves every item of every set.
    void ResolveAll();

private:
    std::map<uint32_t, SampleSet*> sets_;
};

/// The standard sample set (scope 0) and the Hollen set (scope 3), loaded and resolved.
struct Samples {
    Samples();
    ServiceOn service;
    SampleSet standard;
    SampleSet hollen;
    SampleCatalog catalog;
};

/// The standard sample set and the set of the fixtures "odd" (scope 3, whose language texts hold
/// quotes, backslashes and markup), loaded and resolved. `name` replaces the odd set's path;
/// `fixture` names other fixture files of scope 3 to load in place of "odd" (an absolute path
/// without extension: files outside the fixtures); `standardProfiles` names a fixture profile
/// file that the standard set loads in place of the samples' profiles.
struct OddSamples {
    explicit OddSamples(const std::string& name = "", const std::string& fixture = "odd",
                        const std::string& standardProfiles = "");
    ServiceOn service;
    SampleSet standard;
    SampleSet odd;
    SampleCatalog catalog;
};

/// What an item writes as its report element, as text.
template <typename Item>
std::string elementText(Item& item, drf::IItemSet& set, std::string* strings = nullptr);

/// The module an item writes (after its header), with the answer and failure text.
struct Module {
    bool ok = false;
    std::string err;
    std::string text;
};
template <typename Item>
Module moduleText(Item& item, drf::IItemSet& set);

/// Writes the item's module under `root` with its test block, as the set's script report does;
/// answers the dotted module name and the class name, empty when nothing was written.
template <typename Item>
std::pair<std::string, std::string> writeModule(Item& item, drf::IItemSet& set,
                                                const std::string& root, std::string* err);

/// The log lines' texts.
std::vector<std::string> texts(const quirram::CRecordingReport& report);

}  // namespace itemstest

namespace quirram {
inline void PrintTo(const CRecordingReport::Line& line, std::ostream* os) {
    *os << line.level << ": " << line.text;
}
}  // namespace quirram
