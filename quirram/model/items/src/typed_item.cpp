// What network variable and configuration property types share.
#include "quirram/model/items/typed_item.h"

#include "item_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/links/cross_reference.h"

namespace drf {

bool CTypedItem::HasScriptClass() const {
    // The root is tested for null before its kind is asked. A type whose root is an array gets no
    // class of its own.
    const NodePtr& root = type_.GetRoot();
    return !hidden_ && root != nullptr && root->GetKind() != kArrayKind;
}

void CTypedItem::Fail(const CTypeFile& file, const std::string& what, int32_t code) {
    detail::reportLoadFailure(GetKindText(), what, file, code, loadError_);
}

// The index is set first and survives a failure. Name, hidden flag and loaded flag are set only
// after both the tree and the obsolete flag were read, so a load that fails here leaves whatever
// name the item had before. The obsolete query is passed in, which lets other kinds of item with a
// call of the same signature share this code.
bool CTypedItem::ReadType(const CCatalog* catalog, const CTypeFile& file, VeskTypeTree tree,
                          uint32_t index, const std::string& what, const std::string* name,
                          decltype(&VeskGetNVTObsolete) obsoleteCall) {
    SetIndex(static_cast<int32_t>(index));
    type_.SetFileName(GetReportFile());
    std::string err;
    // Logged here and not through Fail, because the reason comes as text and Fail takes an error
    // code.
    if (!type_.Read(catalog, file, tree, true, &err)) {
        loadError_ = platform::base::format("Cannot load %s %s from %s: %s", GetKindText(), what,
                                            file.GetName(), err);
        quirram::LogText(1, "Warning: " + loadError_);
        return false;
    }
    uint8_t obsolete = 0;
    VeskErrorCode rc = obsoleteCall(file.GetHandle(), static_cast<uint16_t>(index), &obsolete);
    if (rc != 0) {
        Fail(file, what, rc);
        return false;
    }
    obsolete_ = obsolete != 0;
    if (name != nullptr) {
        name_ = *name;
    } else {
        const NodePtr& root = type_.GetRoot();
        // A tree without a root has no name to offer; "*" stands in for it.
        name_ = root != nullptr ? root->GetName() : "*";
    }
    // Depends on the name, so it must follow the choice above.
    hidden_ = detail::isHidden(name_);
    loaded_ = true;
    return true;
}

xml::CElement* CTypedItem::AddElement(xml::CElement& items, const char* tag) const {
    xml::CElement* element =
        detail::addItemElement(items, tag, name_, static_cast<uint32_t>(GetIndex()), true);
    element->AddChild("obsolete", detail::yesNo(obsolete_));
    return element;
}

bool CTypedItem::ResolveType(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    // One cross reference serves every item the thread resolves, its texts made in the room
    // the one before left: resolution starts no other item's in between.
    thread_local CCrossReference crossReference;
    // Needed before each resolution: without it the links would be made under the item this thread
    // resolved before.
    crossReference.Reset(set, name_, GetReportFile());
    return type_.ResolveReferences(catalog, set.GetCatalogSet(), counter, crossReference);
}

}  // namespace drf
