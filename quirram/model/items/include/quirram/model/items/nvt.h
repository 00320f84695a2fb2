// A network variable type of a resource file set.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/items/typed_item.h"

class CFormatter;

namespace serpa {
class CFile;
}

namespace xml {
class CElement;
}

namespace drf {

class IItemSet;

/// One network variable type: name, index, obsolete mark and type tree.
class CNvt : public CTypedItem {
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

protected:
    const char* GetKindText() const override { return "network variable type"; }
    const char* GetReportFile() const override { return "nvs.xml"; }
};

}  // namespace drf
