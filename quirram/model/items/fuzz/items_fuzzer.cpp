// libFuzzer entry: any type file or functional profile file is loaded item by item, resolved
// within itself, reported and written as script classes without a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "dorvan/dorvan.h"
#include "platform/fuzz/work_folder.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/cpt.h"
#include "quirram/model/items/enumt.h"
#include "quirram/model/items/fpt.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/items/nvt.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/link.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/link_resolver.h"

namespace {

// One set holding what the file gave; references resolve among its own items.
class Set : public drf::IItemSet, public drf::ILinkResolver {
public:
    // A fixed identity: the program ID and scope 3 also used in the small documents of
    // ReleaseInput. It does not follow the header of the input, which may hold anything.
    Set() : id_("80:01:23:00:00:00:00:00", "/fuzz/set.typ", 3), location_("http://x", "f-3") {}

    bool IsExcluded() const override { return false; }
    const drf::CLink& GetLocation() const override { return location_; }
    CFormatter& GetFormatter() override { return formatter_; }
    const CId& GetScriptIdentity() const override { return id_; }
    uint32_t GetTypeFileMajorVersion() const override { return 1; }
    uint32_t GetTypeFileMinorVersion() const override { return 0; }
    std::string GetTypeFileDescription() const override { return ""; }
    std::string GetTypeFileCreator() const override { return ""; }
    drf::CSet& GetCatalogSet() override { return *reinterpret_cast<drf::CSet*>(this); }
    // Hands out a pointer into the map, or null when the index is absent. The pointer stays good
    // while other entries are added, because std::map does not move its nodes.
    bool FindCptByIndex(uint32_t index, const drf::CCpt*& item) const override {
        auto it = cpts.find(index);
        item = it != cpts.end() ? &it->second : nullptr;
        return item != nullptr;
    }

    // Finds the item by kind and index alone, ignoring the scope and selector arguments. When
    // nothing matches it returns false and leaves the cross reference and the referee as they
    // were.
    bool ResolveLink(drf::CSet&, uint32_t kind, uint32_t, uint32_t, uint32_t index, uint32_t&,
                     drf::CCrossReference& crossReference, drf::CReportable** referee,
                     std::string*) override {
        drf::CReportable* item = nullptr;
        std::string name;
        // Generic because the four maps hold different item types; whichever one matches is passed
        // on as a CReportable.
        auto find = [&](auto& map) {
            auto it = map.find(index);
            if (it != map.end()) {
                item = &it->second;
                name = it->second.GetName();
            }
        };
        switch (kind) {
            case 1:
                find(nvts);
                break;
            case 2:
                find(cpts);
                break;
            case 3:
                find(enums);
                break;
            case 4:
                find(fpts);
                break;
            default:
                break;
        }
        if (item == nullptr) {
            return false;
        }
        // Works on a copy, so the set's own location never carries an item name.
        drf::CLink link = location_;
        link.SetItem(name);
        crossReference.SetTo(link);
        // Records the reverse direction as well: the item found learns which place refers to it.
        item->AddLink(crossReference.GetFrom());
        if (referee != nullptr) {
            *referee = item;
        }
        return true;
    }

    // These keys are what ResolveLink searches by. Profiles are stored under their own key and the
    // other three under their index in the file.
    std::map<uint32_t, drf::CNvt> nvts;
    std::map<uint32_t, drf::CCpt> cpts;
    std::map<uint32_t, drf::CEnumt> enums;
    std::map<uint32_t, drf::CFpt> fpts;

private:
    CId id_;
    drf::CLink location_;
    CFormatter formatter_;
};

// Takes each item through the XML and script writers. Call it after the references are resolved,
// so that the writers also meet resolved links. Elements and module are new for each item, so one
// item's output does not pile up on another's.
template <typename Map>
void useAll(Set& set, Map& map) {
    for (auto& [i, item] : map) {
        xml::CElement items("items");
        xml::CElement strings("strings");
        item.WriteXml(set, items, strings, nullptr, nullptr, nullptr);
        std::string text;
        items.Write(text);
        serpa::CFile module("/nonexistent", "P8001230000000000_3", item.GetName());
        std::string err;
        item.WriteScript(set, module, &err);
        // The result is dropped; the call is there to make the module compose its text.
        module.GetText();
    }
}

// The files of one input: the same two names for every input, so that the access library's
// shared documents of one input replace those of the one before.
std::string InputPath(const char* extension) {
    return (platform::fuzz::WorkFolder("items-fuzz") / "in").string() + extension;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    platform::fuzz::WriteInput(path, data, size);
}

// Empties what the access library keeps of the input between inputs: the files become the
// smallest documents of their kinds, read once, so that what stays held is the same whatever
// the input was and libFuzzer's leak check sees every input's own allocations freed.
void ReleaseInput(const std::string& typePath, const std::string& fptPath) {
    static const std::string kTypes =
        "<?xml version=\"1.0\"?><types version=\"2.0\"><head pid=\"80:01:23:00:00:00:00:00\" "
        "scope=\"3\" data=\"1.00\"/></types>";
    static const std::string kProfiles =
        "<?xml version=\"1.0\"?><profiles version=\"2.0\"><head "
        "pid=\"80:01:23:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/></profiles>";
    WriteFile(typePath, reinterpret_cast<const uint8_t*>(kTypes.data()), kTypes.size());
    WriteFile(fptPath, reinterpret_cast<const uint8_t*>(kProfiles.data()), kProfiles.size());
    for (const auto& [path, kind] :
         {std::pair{typePath, drf::kFileType}, std::pair{fptPath, drf::kFileProfiles}}) {
        VeskFileHandle handle = 0;
        // Opening makes the library read the small document in place of the input; the handle
        // itself is not needed and is closed at once.
        if (VeskOpenFile(path.c_str(), kind, 0, 0, &handle) == VESK_OK) {
            VeskCloseFile(handle);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared first so that it outlives every item and script module made for this input.
    serpa::CGeneratorRun run;
    // The access library tells the two kinds apart by their content.
    const std::string typePath = InputPath(".typ");
    const std::string fptPath = InputPath(".fpt");
    WriteFile(typePath, data, size);
    WriteFile(fptPath, data, size);
    {
        // The inner block ends the items and both file objects, and with them their handles,
        // before ReleaseInput rewrites the files.
        Set set;
        drf::CTypeFile types(typePath);
        drf::CFptFile profiles(fptPath);
        // Bounded: a file may claim indexes up to 65535.
        const uint32_t limit = 64;
        // Indexes start at 1 and stop at the count or at 64, whichever is lower: a claimed count
        // of 40000 still costs 64 loads. Only items that loaded enter the set.
        for (uint32_t i = 1; i <= types.GetNvtCount() && i <= limit; ++i) {
            drf::CNvt nvt(nullptr, types, i);
            if (nvt.IsLoaded()) {
                set.nvts.emplace(i, nvt);
            }
        }
        for (uint32_t i = 1; i <= types.GetCptCount() && i <= limit; ++i) {
            drf::CCpt cpt(nullptr, types, i);
            if (cpt.IsLoaded()) {
                set.cpts.emplace(i, cpt);
            }
        }
        for (uint32_t i = 1; i <= types.GetEnumCount() && i <= limit; ++i) {
            drf::CEnumt e(nullptr, types, i);
            if (e.IsLoaded()) {
                // Loads the same item again through the constructor that searches by name, with a
                // name known to exist; the result is discarded.
                drf::CEnumt byName(nullptr, types, e.GetName());
                set.enums.emplace(i, e);
            }
        }
        for (uint32_t i = 1; i <= profiles.GetFptCount() && i <= limit; ++i) {
            drf::CFpt fpt(nullptr, profiles, i, false);
            if (fpt.IsLoaded()) {
                // The last argument changes the meaning of the number: false takes it as a
                // position in the file, true as the profile's key. The second load exercises the
                // lookup by key.
                drf::CFpt byKey(nullptr, profiles, fpt.GetKey(), true);
                // Stored under the key and not the position. If two profiles of a damaged file
                // share a key, emplace keeps the first and ignores the later one.
                set.fpts.emplace(fpt.GetKey(), fpt);
            }
        }
        // One counter runs through all the resolving. This starts only when the four maps are
        // full, because an item may refer to one of another kind, which would not be found if its
        // map were still empty.
        uint32_t counter = 0;
        for (auto& [i, item] : set.nvts) {
            item.ResolveReferences(set, set, counter);
        }
        for (auto& [i, item] : set.cpts) {
            item.ResolveReferences(set, set, counter);
        }
        for (auto& [i, item] : set.fpts) {
            item.ResolveReferences(set, set, counter);
        }
        useAll(set, set.nvts);
        useAll(set, set.cpts);
        useAll(set, set.enums);
        useAll(set, set.fpts);
    }
    ReleaseInput(typePath, fptPath);
    return 0;
}
