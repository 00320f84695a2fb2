// A network variable type of a resource file set.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/links/reportable.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/type.h"

class CFormatter;

namespace serpa {
class CFile;
}

namespace xml {
class CElement;
}

namespace drf {

class CCatalog;
class CTypeFile;
class IItemSet;

/// One network variable type: name, index, obsolete mark and type tree. Copies share the
/// type's nodes.
class CNvt : public CReportable, public ITypeOwner {
public:
    /// Name "*", index 0, a type without root.
    CNvt() = default;
    /// Loads the type of that index from the open type file. A failed load is logged and leaves
    /// IsLoaded false with the reason in GetLoadError.
    CNvt(const CCatalog* catalog, const CTypeFile& file, uint32_t index);
    /// Loads the type of that name, as by index.
    CNvt(const CCatalog* catalog, const CTypeFile& file, const std::string& name);
    CNvt(const CNvt&) = default;
    CNvt& operator=(const CNvt&) = default;
    ~CNvt() override = default;

    /// Appends "nvt" (name, index, obsolete, the type, formats, refs) to `items` and checks the
    /// formats that apply on a zero value (warning 247 when none does). Nothing for a hidden
    /// type, whose out element is then `items`. The answer of the formats part.
    virtual bool WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);
    /// Writes the datapoint class into `module`; the type's answer.
    virtual bool WriteScript(IItemSet& set, serpa::CFile& module, std::string* err);
    /// Resolves the enumeration and reference nodes of the type; true for a hidden type.
    virtual bool ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter);

    const std::string& GetName() const { return name_; }
    const CType& GetType() const override { return type_; }
    CType& GetType() { return type_; }
    bool IsObsolete() const { return obsolete_; }
    bool IsHidden() const { return hidden_; }
    /// Whether WriteScript can write a class for this type: false without a root and for an
    /// array as outermost type, whose module is then never written.
    bool HasScriptClass() const;
    bool IsLoaded() const { return loaded_; }
    const std::string& GetLoadError() const { return loadError_; }

private:
    bool ReadType(const CCatalog* catalog, const CTypeFile& file, VeskTypeTree tree, uint32_t index,
                  const std::string& what);

    std::string name_ = "*";
    CType type_;
    bool obsolete_ = false;
    bool hidden_ = false;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace drf
