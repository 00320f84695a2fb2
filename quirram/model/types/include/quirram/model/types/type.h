// The type of one item: its size and the root of its type tree.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/types/type_node.h"

namespace drf {

/// The type of a network variable type or configuration property type. Copies share the
/// root; the nodes go when the last type holding them goes.
class CType {
public:
    CType() = default;
    CType(const CType&) = default;
    CType& operator=(const CType&) = default;
    virtual ~CType() = default;

    /// Adds "size", then the root's element and labels; the out element is the parent. False
    /// without a root.
    virtual bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);
    /// The root's answer; false without a root.
    virtual bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                                   CCrossReference& crossReference);

    /// The root's outermost form in the item's class; false without a root.
    virtual bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err);
    /// The root's class text and imports; empty without a root.
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested);

    /// Reads the whole tree (whose nodes come from the type file `file`); releases it when
    /// `free` is set, whatever happens. False when the library cannot scan or walk it, with
    /// "Reading type tree failed: " and the library's message in `err` when given; the nodes
    /// read so far stay attached.
    bool Read(const CCatalog* catalog, const CId& file, VeskTypeTree tree, bool free,
              std::string* err);

    /// Sets the file name of the type and of its root.
    void SetFileName(const std::string& fileName);
    const std::string& GetFileName() const { return fileName_; }
    uint32_t GetSize() const { return size_; }
    const NodePtr& GetRoot() const { return root_; }
    /// The root's description; empty without a root.
    std::string GetDescription() const;

private:
    uint32_t size_ = 0;
    NodePtr root_;
    std::string fileName_ = "*";
};

/// Reads the current node of `tree` and everything below it. Answers the library's code: on a
/// failed node read `out` is left as it was; a kind outside 1..18 gives 18 and no node;
/// otherwise the node is made, its details are read and it is stored in `out` (when given)
/// even when that read failed, whose code is then the answer.
CVeskError ReadTypeNode(const CCatalog* catalog, const CId& file, VeskTypeTree tree, NodePtr* out,
                        bool arrayElement);

}  // namespace drf
