// What the items of a resource file set ask of their set and of the newest catalog.
#pragma once

#include <cstdint>

#include "quirram/model/links/report_set.h"
#include "quirram/model/serpa/script_set.h"

namespace drf {

class CCpt;
class CSet;

/// A resource file set as its items see it: its report location and value formatter, its
/// identity for script modules, the set object that the catalog resolves references for, and
/// its loaded configuration property types. The set implements it; items borrow it for one call.
class IItemSet : public IReportSet, public serpa::IScriptSet {
public:
    /// The set as the catalog's link resolution knows it.
    virtual CSet& GetCatalogSet() = 0;
    /// The loaded configuration property type of that index in this set; false (and `item`
    /// null) when none is loaded.
    virtual bool FindCptByIndex(uint32_t index, const CCpt*& item) const = 0;
};

/// The catalog as the items see it: finding the set of another scope that holds a referenced
/// resource. The catalog implements it.
class IItemCatalog {
public:
    virtual ~IItemCatalog() = default;

    /// The set of `scope` that holds a file of `fileKind` for the program ID of `set`: `set`
    /// itself for its own scope; false (and `out` null) when there is none.
    virtual bool FindSetByReference(IItemSet& set, uint32_t fileKind, uint32_t scope,
                                    IItemSet*& out) = 0;
};

/// The newest catalog that is alive, or null. Catalogs register while they live; the one
/// registered last is the newest.
IItemCatalog* GetNewestCatalog();
/// Called by a catalog when it is made.
void RegisterCatalog(IItemCatalog* catalog);
/// Called by a catalog when it goes; the catalog registered before it becomes the newest again.
void UnregisterCatalog(IItemCatalog* catalog);

}  // namespace drf
