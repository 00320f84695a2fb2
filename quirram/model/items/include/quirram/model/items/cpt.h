// A configuration property type of a resource file set.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/items/typed_item.h"
#include "quirram/model/types/byte_array.h"

class CFormatter;

namespace xml {
class CElement;
}

namespace drf {

class IItemSet;

/// One configuration property type: name, index, obsolete and inheriting marks, type tree and
/// its four raw values. An inheriting type takes its type from the network variable it applies
/// to: it has no fields of its own and resolves nothing.
class CCpt : public CTypedItem {
public:
    /// Name "*", index 0, empty values.
    CCpt() = default;
    /// Loads the type of that index from the open type file. A failed load is logged and leaves
    /// IsLoaded false with the reason in GetLoadError; the values read are kept.
    CCpt(const CCatalog* catalog, const CTypeFile& file, uint32_t index);
    /// Loads the type of that name, as by index.
    CCpt(const CCatalog* catalog, const CTypeFile& file, const std::string& name);
    CCpt(const CCpt&) = default;
    CCpt& operator=(const CCpt&) = default;
    ~CCpt() override = default;

    /// Appends "cpt" (name, index, obsolete, values, the type or the inheriting mark, formats,
    /// refs) to `items`. Nothing for a hidden type, whose out element is then `items`. The
    /// answer of the formats part.
    virtual bool WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);
    /// Writes the property class into `module`; the type's answer (true when inheriting).
    virtual bool WriteScript(IItemSet& set, serpa::CFile& module, std::string* err);
    /// Resolves the references of the type; true for a hidden or inheriting type.
    virtual bool ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter);

    bool IsInheriting() const { return inheriting_; }
    /// An inheriting type always has its class.
    bool HasScriptClass() const override;
    const CByteArray& GetMinimum() const { return minimum_; }
    const CByteArray& GetMaximum() const { return maximum_; }
    const CByteArray& GetInvalid() const { return invalid_; }
    const CByteArray& GetDefault() const { return default_; }

protected:
    const char* GetKindText() const override { return "configuration property type"; }
    const char* GetReportFile() const override { return "cps.xml"; }

private:
    struct Values;
    void TakeValues(Values& values);

    bool inheriting_ = false;
    CByteArray minimum_;
    CByteArray maximum_;
    CByteArray invalid_;
    CByteArray default_;
};

}  // namespace drf
