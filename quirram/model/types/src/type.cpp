// The type of an item, and the reader that walks its tree.
#include "quirram/model/types/type.h"

#include <cstring>

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type_factory.h"

namespace drf {

// Reads an item's type tree through the library calls and passes report, script and resolution
// requests on to the root node. CType::Read scans the tree, has ReadTypeNode build the root,
// checks that the walk has ended and frees the tree if asked. ReadTypeNode reads one node's
// header, has the factory make the object and lets that object load its own details.
CVeskError ReadTypeNode(const CCatalog* catalog, const CId& file, VeskTypeTree tree, NodePtr* out,
                        bool arrayElement) {
    uint32_t kind = 0;
    uint16_t offset = 0;
    // Zeroed here and measured with strnlen, so a name that fills all 128 bytes without a
    // terminator is still read within bounds.
    char name[128] = {};
    uint32_t nameLength = sizeof name;
    uint8_t nameScope = 0;
    uint32_t nameIndex = 0;
    uint8_t commentScope = 0;
    uint32_t commentIndex = 0;
    uint8_t unitScope = 0;
    uint32_t unitIndex = 0;
    CVeskError rc(GetTypeTreeCalls().readNode(tree, &kind, &offset, nullptr, name, &nameLength,
                                              &nameScope, &nameIndex, &commentScope, &commentIndex,
                                              &unitScope, &unitIndex));
    if (!detail::isRead(rc)) {
        return rc;
    }
    // Create answers null for a kind it does not know, and the node is used right after without a
    // test, so this range and the factory's cases must stay in step.
    if (kind < kSignedChar || kind > kUnsignedInt64) {
        if (out != nullptr) {
            out->reset();
        }
        return CVeskError(VESK_ERR_NOT_TYPE_FILE);
    }
    // Each label is fetched where it is made, with no placeholder text first.
    NodeLabels labels{
        std::string(name, strnlen(name, sizeof name)), CRscString(nameScope, nameIndex, file),
        CRscString(commentScope, commentIndex, file), CRscString(unitScope, unitIndex, file)};
    NodePtr node = CTypeFactory::Instance().Create(kind, std::move(labels));
    // From here on the code is that of the detail read, which also tells Read whether the walk is
    // over.
    rc = node->LoadDetails(catalog, file, tree);
    // A partly read node is attached too; the code tells the caller.
    node->SetArrayElement(arrayElement);
    if (out != nullptr) {
        *out = std::move(node);
    }
    return rc;
}

bool CType::Read(const CCatalog* catalog, const CId& file, VeskTypeTree tree, bool free,
                 std::string* err) {
    const TypeTreeCalls& calls = GetTypeTreeCalls();
    uint16_t size = 0;
    // No node count: the library walks the whole tree to count, and the read walks it anyway.
    CVeskError rc(calls.scan(tree, &size, nullptr));
    // When the scan fails nothing is read, but control still goes on to free the tree and report
    // the error.
    if (detail::isRead(rc)) {
        size_ = size;
        rc = ReadTypeNode(catalog, file, tree, &root_, false);
    }
    if (rc.GetCode() == VESK_ERR_WALK_INCOMPLETE) {
        // The walk has not said it is over yet: one more read must end it.
        rc = ReadTypeNode(catalog, file, tree, nullptr, false);
    }
    // Done after the last read, and on failure too; with free false the tree stays the caller's to
    // release.
    if (free) {
        calls.freeTree(tree);
    }
    bool ok = rc.IsOk(VESK_ERR_WALK_COMPLETE);
    if (!ok && err != nullptr) {
        *err = "Reading type tree failed: " + rc.GetText();
    } else if (root_ != nullptr) {
        // A name set before reading reaches the new nodes here; one set later goes through
        // SetFileName.
        root_->SetFileName(fileName_);
    }
    return ok;
}

void CType::SetFileName(const std::string& fileName) {
    fileName_ = fileName;
    if (root_ != nullptr) {
        root_->SetFileName(fileName);
    }
}

std::string CType::GetDescription() const {
    return root_ != nullptr ? root_->GetDescription() : std::string();
}

bool CType::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                     std::string* err, xml::CElement** out, CFormatter* formatter) {
    parent.AddChild("size", size_);
    if (out != nullptr) {
        *out = &parent;
    }
    // The size is already written by now, so a type without a root leaves a "size" element behind
    // and returns false.
    if (root_ == nullptr) {
        return false;
    }
    return root_->WriteXml(set, parent, strings, err, nullptr, formatter);
}

bool CType::WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) {
    return root_ != nullptr && root_->WriteScriptOuter(context, err);
}

std::string CType::GetScriptClass(serpa::CFile::CSegment& imports, bool nested) {
    return root_ != nullptr ? root_->GetScriptClass(imports, nested) : std::string();
}

bool CType::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                              CCrossReference& crossReference) {
    // Without a root the resolution counts as failed.
    return root_ != nullptr && root_->ResolveReferences(catalog, set, counter, crossReference);
}

}  // namespace drf
