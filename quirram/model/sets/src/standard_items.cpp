// The standard item factory: the item stage's classes behind the set's item interface.
#include "quirram/model/sets/standard_items.h"

#include <utility>

#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/cpt.h"
#include "quirram/model/items/enumt.h"
#include "quirram/model/items/fpt.h"
#include "quirram/model/items/nvt.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/sets/catalog.h"

namespace drf {

namespace {

// Adapts the concrete item classes to the interface a set works with. The factory picks the class
// by kind, casts the file to the matching type and builds the item inside a wrapper, which is
// returned only if the item loaded. The wrapper then forwards naming, reference and writing calls,
// and tests at compile time for operations that some classes lack. GetCpt goes the other way and
// recovers the concrete item from the interface.
template <class T>
class CItemOf : public CSetItem {
public:
    // The item is built in place: items copy deeply, and a copy counts one more user of every
    // language string it holds.
    template <class... Args>
    explicit CItemOf(std::in_place_t, Args&&... args) : item_(std::forward<Args>(args)...) {}

    bool IsLoaded() const { return item_.IsLoaded(); }

    const std::string& GetItemName() const override { return item_.GetName(); }
    void RenameItem(const std::string& name) override {
        // The check is made at compile time; for a class without SetName the call does nothing.
        if constexpr (requires(T t) { t.SetName(name); }) {
            item_.SetName(name);
        }
    }
    uint32_t GetItemIndex() const override { return static_cast<uint32_t>(item_.GetIndex()); }
    uint32_t GetItemKey() const override {
        if constexpr (requires(const T t) { t.GetKey(); }) {
            return item_.GetKey();
        } else {
            // Classes without a key report 0, which the set does not file, as it keeps keys for
            // profiles only.
            return 0;
        }
    }
    CReportable& GetReportable() override { return item_; }
    bool ResolveItemReferences(CCatalog& catalog, CSet& set, uint32_t& counter) override {
        if constexpr (requires(T t, ILinkResolver & c, IItemSet & s, uint32_t & n) {
                          t.ResolveReferences(c, s, n);
                      }) {
            return item_.ResolveReferences(catalog, set, counter);
        } else {
            // An item class with no references to resolve counts as resolved.
            return true;
        }
    }
    bool WriteItemXml(CSet& set, xml::CElement& items, xml::CElement& strings,
                      std::string* err) override {
        xml::CElement* out = nullptr;
        // The formatter comes from the set, so it should be bound before writing; loading an item
        // of a type file kind does that.
        return item_.WriteXml(set, items, strings, err, &out, &set.GetFormatter());
    }
    bool WriteItemScript(CSet& set, serpa::CFile& module, std::string* err) override {
        return item_.WriteScript(set, module, err);
    }
    bool HasScriptClass() const override {
        if constexpr (requires(const T t) { t.HasScriptClass(); }) {
            return item_.HasScriptClass();
        } else {
            // A class that does not answer the question itself is taken to have a script class.
            return true;
        }
    }
    std::string GetScriptClassName() const override {
        return serpa::classNameForm(item_.GetName());
    }

    const T& Get() const { return item_; }

private:
    T item_;
};

// The item built from the arguments, or null when it did not load.
template <class T, class... Args>
std::unique_ptr<CSetItem> Loaded(Args&&... args) {
    // Building the item is what loads it, so success can be tested only afterwards. On failure the
    // wrapper is destroyed and the caller sees null.
    auto item = std::make_unique<CItemOf<T>>(std::in_place, std::forward<Args>(args)...);
    if (!item->IsLoaded()) {
        return nullptr;
    }
    return item;
}

template <class T>
std::unique_ptr<CSetItem> FromTypeFile(const CCatalog& catalog, const CRscFile& file,
                                       const ItemRequest& request) {
    // The cast is unchecked: file must really be a CTypeFile, as CSet::HeaderFile provides for
    // these kinds.
    const auto& types = static_cast<const CTypeFile&>(file);
    if (request.by == ItemRequest::kByName) {
        return Loaded<T>(&catalog, types, request.name);
    }
    // Requests that are not by name end here, and the number is passed on without saying whether
    // it is an index or a key; only profiles make that distinction.
    return Loaded<T>(&catalog, types, request.number);
}

class CStandardFactory : public IItemFactory {
public:
    std::unique_ptr<CSetItem> LoadItem(uint32_t kind, CCatalog& catalog, CSet& /*set*/,
                                       const CRscFile& file, const ItemRequest& request) override {
        switch (kind) {
            case kNvtItem:
                return FromTypeFile<CNvt>(catalog, file, request);
            case kCptItem:
                return FromTypeFile<CCpt>(catalog, file, request);
            case kEnumItem:
                return FromTypeFile<CEnumt>(catalog, file, request);
            case kFptItem: {
                const auto& profiles = static_cast<const CFptFile&>(file);
                if (request.by == ItemRequest::kByName) {
                    return Loaded<CFpt>(&catalog, profiles, request.name);
                }
                // The last argument tells the profile whether the number is a key or an index.
                return Loaded<CFpt>(&catalog, profiles, request.number,
                                    request.by == ItemRequest::kByKey);
            }
            default:
                return nullptr;
        }
    }
};

}  // namespace

IItemFactory& StandardItems() {
    // Created on first use and shared by all callers; the factory has no state of its own.
    static CStandardFactory factory;
    return factory;
}

const CCpt* GetCpt(const CSetItem* item) {
    // The cast gives null for a null item, for another kind and for an item from a factory with
    // its own wrapper class, so callers need just one test.
    auto* cpt = dynamic_cast<const CItemOf<CCpt>*>(item);
    return cpt == nullptr ? nullptr : &cpt->Get();
}

}  // namespace drf
