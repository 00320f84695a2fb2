// What a resource file set asks of the items it loads, and where it gets them from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace xml {
class CElement;
}
namespace serpa {
class CFile;
}

namespace drf {

class CCatalog;
class CReportable;
class CRscFile;
class CSet;

/// One loaded item of a set (a network variable type, configuration property type,
/// enumeration or functional profile) as the set stores, resolves and reports it.
class CSetItem {
public:
    virtual ~CSetItem() = default;

    /// The item's name; the text stays the item's, until it is renamed or goes.
    virtual const std::string& GetItemName() const = 0;
    /// Gives a profile its script name before its module is written.
    virtual void RenameItem(const std::string& name) = 0;
    /// The item's index in its resource file.
    virtual uint32_t GetItemIndex() const = 0;
    /// A profile's key; 0 for the other kinds.
    virtual uint32_t GetItemKey() const { return 0; }
    /// The reportable side, which takes the links of the items that refer to it.
    virtual CReportable& GetReportable() = 0;
    /// Resolves the item's references through the catalog; `counter` grows by one for every
    /// referee that had to be loaded. Enumerations have none.
    virtual bool ResolveItemReferences(CCatalog& catalog, CSet& set, uint32_t& counter) = 0;
    /// Appends the item's element to `items` and its language strings to `strings`.
    virtual bool WriteItemXml(CSet& set, xml::CElement& items, xml::CElement& strings,
                              std::string* err) = 0;
    /// Whether the item has a script class of its own; one without gets no module.
    virtual bool HasScriptClass() const { return true; }
    /// Prints the item's script class into the module.
    virtual bool WriteItemScript(CSet& set, serpa::CFile& module, std::string* err) = 0;
    /// The name of the item's script class.
    virtual std::string GetScriptClassName() const = 0;
};

/// Which item a load asks for.
struct ItemRequest {
    enum By { kByIndex, kByKey, kByName };
    By by = kByIndex;
    uint32_t number = 0;
    std::string name;
};

/// Builds items from a set's resource file; the item stage installs the real one.
class IItemFactory {
public:
    virtual ~IItemFactory() = default;
    /// Reads one item of `kind` from `file` (the set's type or profile file, open); null when
    /// the library has no such item or it cannot be read.
    virtual std::unique_ptr<CSetItem> LoadItem(uint32_t kind, CCatalog& catalog, CSet& set,
                                               const CRscFile& file,
                                               const ItemRequest& request) = 0;
};

/// The factory that sets load their items with: the installed one, else the item stage's
/// network variable types, configuration property types, enumerations and profiles.
IItemFactory* GetItemFactory();
/// Installs a factory (tests install fakes); null restores the standard one. Returns the
/// previously installed one (null for the standard one).
IItemFactory* SetItemFactory(IItemFactory* factory);

}  // namespace drf
