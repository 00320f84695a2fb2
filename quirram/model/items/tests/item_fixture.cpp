// Helpers of the item tests.
#include "item_fixture.h"

#include <filesystem>

#include "quirram/model/core/xml.h"
#include "quirram/model/files/rsc_string.h"
#include "quirram/model/items/enumt.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/serpa/test_block.h"

namespace itemstest {

// The language list and the folder are static settings of the string service, shared by the whole
// process. Samples and OddSamples therefore declare their ServiceOn member first, so that the
// settings are in force before a set is built and stay so until the sets are gone.
ServiceOn::ServiceOn(const std::string& folder) {
    drf::CRscString::SetLanguages({drf::CRscString::kEnglishUs});
    drf::CRscString::SetServiceFolder(folder);
}

// Sets fixed values instead of the ones the constructor found, so objects whose lives overlap
// share one setting and do not restore each other's folder.
ServiceOn::~ServiceOn() {
    drf::CRscString::SetLanguages({drf::CRscString::kEnglishUs});
    drf::CRscString::SetServiceFolder("");
}

// Members are initialised in the order of their declaration, not of this list. copies_ is absent
// here but declared ahead of formatter_, so the temporary folder exists when the formatter's paths
// are formed. types_ and profiles_ open the original files, and only the formatter is pointed at
// the copies.
SampleSet::SampleSet(const std::string& programId, uint32_t scope, const std::string& files,
                     drf::CLink location, std::string name, const std::string& profileFiles)
    : id_(programId, name.empty() ? files + ".typ" : name, scope),
      location_(std::move(location)),
      formatter_(copies_ / "set.fmt", copies_ / "set.typ"),
      types_(files + ".typ"),
      profiles_((profileFiles.empty() ? files : profileFiles) + ".fpt") {
    // The overloads that take an error code do not throw when a source file is missing. The code
    // is not looked at, because a set may lack either file, and a missing format file then shows
    // up only when formats are checked.
    std::error_code ec;
    std::filesystem::copy_file(files + ".typ", copies_ / "set.typ", ec);
    std::filesystem::copy_file(files + ".fmt", copies_ / "set.fmt", ec);
}

// Indexes run from 1 up to and including the count. An index that does not validate gets no entry,
// so the maps can have gaps, and at() on such an index throws.
void SampleSet::LoadAll() {
    for (uint32_t i = 1; i <= types_.GetNvtCount(); ++i) {
        if (types_.ValidateNvt(i)) {
            nvts.emplace(i, drf::CNvt(nullptr, types_, i));
        }
    }
    for (uint32_t i = 1; i <= types_.GetCptCount(); ++i) {
        if (types_.ValidateCpt(i)) {
            cpts.emplace(i, drf::CCpt(nullptr, types_, i));
        }
    }
    for (uint32_t i = 1; i <= types_.GetEnumCount(); ++i) {
        if (types_.ValidateEnum(i)) {
            enums.emplace(i, drf::CEnumt(nullptr, types_, i));
        }
    }
    for (uint32_t i = 1; i <= profiles_.GetFptCount(); ++i) {
        if (profiles_.ValidateFpt(i)) {
            // The profile has to be built before it can be stored, because its map key comes from
            // GetKey() and not from the loop's index. If two profiles had one key, emplace would
            // keep the first.
            drf::CFpt profile(nullptr, profiles_, i, false);
            fpts.emplace(profile.GetKey(), profile);
        }
    }
}

drf::CSet& SampleSet::GetCatalogSet() {
    // The catalog's resolution only passes the set on; these tests resolve by scope.
    alignas(16) static char storage[64];
    return *reinterpret_cast<drf::CSet*>(storage);
}

// The pointer leads into the map itself, and std::map does not move its elements, so it holds
// while the entry and the set live. A failed lookup sets it to null.
bool SampleSet::FindCptByIndex(uint32_t index, const drf::CCpt*& item) const {
    auto it = cpts.find(index);
    item = it != cpts.end() ? &it->second : nullptr;
    return item != nullptr;
}

// The registration hands out this object's address, which is why the class cannot be copied.
SampleCatalog::SampleCatalog() {
    drf::RegisterCatalog(this);
}
// Samples and OddSamples declare the catalog last, so it is destroyed first and leaves the
// registry while the sets it points to still exist.
SampleCatalog::~SampleCatalog() {
    drf::UnregisterCatalog(this);
}

// The scope chooses the set, the kind chooses one of its maps, and the index is the key in that
// map. On success the reference gets its target and the referee gets the way back; on failure
// neither is touched.
bool SampleCatalog::ResolveLink(drf::CSet&, uint32_t kind, uint32_t, uint32_t scope, uint32_t index,
                                uint32_t&, drf::CCrossReference& crossReference,
                                drf::CReportable** referee, std::string* err) {
    auto set = sets_.find(scope);
    drf::CReportable* item = nullptr;
    std::string name;
    const char* file = "";
    if (set != sets_.end()) {
        SampleSet& s = *set->second;
        // The lambda is generic because the four maps hold different item types. A hit leaves the
        // item as a base pointer together with its name and report file.
        auto find = [&](auto& map, const char* fileName) {
            auto it = map.find(index);
            if (it != map.end()) {
                item = &it->second;
                name = it->second.GetName();
                file = fileName;
            }
        };
        // For kind 4 the index is compared with profile keys, since LoadAll files profiles by key.
        // An unknown kind finds nothing and ends in the failure branch below.
        switch (kind) {
            case 1:
                find(s.nvts, "nvs.xml");
                break;
            case 2:
                find(s.cpts, "cps.xml");
                break;
            case 3:
                find(s.enums, "enums.xml");
                break;
            case 4:
                find(s.fpts, "fps.xml");
                break;
            default:
                break;
        }
    }
    // Catches an unknown scope as well as an unknown item. Past this point the set iterator is
    // known to be valid, and the code below relies on that.
    if (item == nullptr) {
        if (err != nullptr) {
            *err = "no such referee";
        }
        return false;
    }
    // A copy, so that blanking the address for an excluded set leaves the set's own location as it
    // was.
    drf::CLink link = set->second->GetLocation();
    if (set->second->excluded) {
        // As the catalog hands out a link into an excluded set: no address, no folder.
        link.SetHref("");
        link.SetFolder("");
        link.SetEnabled(false);
    }
    link.SetItem(name);
    link.SetFile(file);
    crossReference.SetTo(link);
    // The referrer's own link is what the referee later lists among the refs of its report
    // element. It is added for items of excluded sets too.
    item->AddLink(crossReference.GetFrom());
    if (referee != nullptr) {
        *referee = item;
    }
    return true;
}

bool SampleCatalog::FindSetByReference(drf::IItemSet&, uint32_t, uint32_t scope,
                                       drf::IItemSet*& out) {
    // Only the scope decides; the asking set and the file kind are ignored. The out pointer is
    // null when the answer is false.
    auto it = sets_.find(scope);
    out = it != sets_.end() ? it->second : nullptr;
    return out != nullptr;
}

// Sets need to be added before this call, or references into them find no referee. One counter
// runs on through the types, properties and profiles of a set and starts again at 0 for the next
// set. Enumerations are not walked.
void SampleCatalog::ResolveAll() {
    for (auto& [scope, set] : sets_) {
        uint32_t counter = 0;
        for (auto& [i, item] : set->nvts) {
            item.ResolveReferences(*this, *set, counter);
        }
        for (auto& [i, item] : set->cpts) {
            item.ResolveReferences(*this, *set, counter);
        }
        for (auto& [i, item] : set->fpts) {
            item.ResolveReferences(*this, *set, counter);
        }
    }
}

Samples::Samples()
    : standard("80:00:00:00:00:00:00:00", 0, samplePath("standard/stdtypes"),
               drf::CLink("http://std.example", drf::CLink::kStandardFolder)),
      hollen("80:01:23:00:00:00:00:00", 3, samplePath("hollen/hollen"),
             drf::CLink("http://reports.example", "8001230000000000-3")) {
    standard.LoadAll();
    hollen.LoadAll();
    catalog.Add(standard);
    catalog.Add(hollen);
    catalog.ResolveAll();
}

// A fixture that begins with a slash is taken as a full path, and others are looked up among the
// fixtures. An empty standardProfiles is passed on as empty, which makes SampleSet take the
// profile file beside the type file.
OddSamples::OddSamples(const std::string& name, const std::string& fixture,
                       const std::string& standardProfiles)
    : standard("80:00:00:00:00:00:00:00", 0, samplePath("standard/stdtypes"),
               drf::CLink("http://std.example", drf::CLink::kStandardFolder), "",
               standardProfiles.empty() ? "" : fixturePath(standardProfiles)),
      odd("80:0A:BC:00:00:00:00:00", 3,
          !fixture.empty() && fixture[0] == '/' ? fixture : fixturePath(fixture),
          drf::CLink("http://reports.example", "800abc0000000000-3"), name) {
    standard.LoadAll();
    // The folder changes between the two loads: the standard set loads with the samples' catalogs,
    // the odd set with the fixtures' own.
    drf::CRscString::SetServiceFolder(fixturePath(""));
    odd.LoadAll();
    catalog.Add(standard);
    catalog.Add(odd);
    catalog.ResolveAll();
}

// The answer and failure text of WriteXml are dropped, so an item that writes no element, such as
// a hidden one, shows up as an empty string.
template <typename Item>
std::string elementText(Item& item, drf::IItemSet& set, std::string* strings) {
    xml::CElement items("items");
    xml::CElement table("strings");
    std::string err;
    item.WriteXml(set, items, table, &err, nullptr, nullptr);
    std::string out;
    for (const xml::CElement& child : items.GetChildren()) {
        child.Write(out);
    }
    // Write adds to the end of its string, as the loop above relies on, so old content has to go
    // first.
    if (strings != nullptr) {
        strings->clear();
        table.Write(*strings);
    }
    return out;
}

// The file object only collects text here and is never written out, so its root need not exist.
// The text is filled in even when the item answers false.
template <typename Item>
Module moduleText(Item& item, drf::IItemSet& set) {
    serpa::CFile file("/nonexistent", set.GetScriptIdentity().GetPackagePath(), item.GetName());
    Module m;
    m.ok = item.WriteScript(set, file, &m.err);
    m.text = file.GetText();
    return m;
}

// The test block is added after the item's own script and before the file is written, so it ends
// up in the module on disk. A refusal by the item or a failed write gives a pair of empty strings.
template <typename Item>
std::pair<std::string, std::string> writeModule(Item& item, drf::IItemSet& set,
                                                const std::string& root, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    serpa::CFile file(root, id.GetPackagePath(), item.GetName());
    if (!item.WriteScript(set, file, err)) {
        return {};
    }
    std::string className = serpa::classNameForm(item.GetName());
    serpa::addTestBlock(file, className);
    if (!file.Write(set, err, serpa::kWriteAlways)) {
        return {};
    }
    return {id.GetPackageName() + "." + serpa::subPackageWord(item.GetName()) + "." + className,
            className};
}

// The templates are defined in this source file while the tests see only their declarations, so
// each item type used needs an explicit instantiation here or the tests do not link.
#define ITEMSTEST_INSTANTIATE(Item)                                              \
    template std::string elementText<Item>(Item&, drf::IItemSet&, std::string*); \
    template Module moduleText<Item>(Item&, drf::IItemSet&);                     \
    template std::pair<std::string, std::string> writeModule<Item>(              \
        Item&, drf::IItemSet&, const std::string&, std::string*);
ITEMSTEST_INSTANTIATE(drf::CNvt)
ITEMSTEST_INSTANTIATE(drf::CCpt)
ITEMSTEST_INSTANTIATE(drf::CEnumt)
ITEMSTEST_INSTANTIATE(drf::CFpt)

std::vector<std::string> texts(const quirram::CRecordingReport& report) {
    std::vector<std::string> out;
    for (const auto& line : report.lines) {
        out.push_back(line.text);
    }
    return out;
}

}  // namespace itemstest
