// What network variable and configuration property types share: a name and a type tree.
#pragma once

#include <cstdint>
#include <string>

#include "dorvan/dorvan.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/type.h"

namespace xml {
class CElement;
}

namespace drf {

class CCatalog;
class CTypeFile;
class IItemSet;

/// An item of the type file that has a type tree: its name, type, obsolete and hidden marks,
/// and whether its load succeeded. Copies share the type's nodes.
class CTypedItem : public CReportable, public ITypeOwner {
public:
    CTypedItem(const CTypedItem&) = default;
    CTypedItem& operator=(const CTypedItem&) = default;
    ~CTypedItem() override = default;

    const std::string& GetName() const { return name_; }
    const CType& GetType() const override { return type_; }
    CType& GetType() { return type_; }
    bool IsObsolete() const { return obsolete_; }
    /// The name holds "~": no element, no resolution and no module.
    bool IsHidden() const { return hidden_; }
    /// Whether the type gets a module with its class: false for a hidden type, without a root
    /// and for an array as outermost type, whose module is then never written.
    bool HasScriptClass() const override;
    /// Whether the load succeeded; a default object counts as not loaded.
    bool IsLoaded() const { return loaded_; }
    const std::string& GetLoadError() const { return loadError_; }

protected:
    /// Name "*", index 0, a type without root.
    CTypedItem() = default;

    /// Logs (level 1) that the item `what` could not be loaded, with the library's message.
    void Fail(const CTypeFile& file, const std::string& what, int32_t code);
    /// Keeps the index, names the type's report file, reads (and releases) the tree and asks
    /// `obsoleteCall` for the mark. Then the name is `name`, or the root's p-name when `name`
    /// is null, and the item counts as loaded. A failure is logged.
    bool ReadType(const CCatalog* catalog, const CTypeFile& file, VeskTypeTree tree, uint32_t index,
                  const std::string& what, const std::string* name,
                  decltype(&VeskGetNVTObsolete) obsoleteCall);
    /// Appends the element `tag` (name, stlp_std, index, obsolete) to `items`.
    xml::CElement* AddElement(xml::CElement& items, const char* tag) const;
    /// Resolves the type's nodes with a cross reference from this item in its report file.
    bool ResolveType(ILinkResolver& catalog, IItemSet& set, uint32_t& counter);

    /// What the item is called in messages ("network variable type").
    virtual const char* GetKindText() const = 0;
    /// The report file of the kind ("nvs.xml").
    virtual const char* GetReportFile() const = 0;

    std::string name_ = "*";
    CType type_;
    bool obsolete_ = false;
    bool hidden_ = false;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace drf
