// A node of a type tree: the common part of every node kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dorvan/dorvan.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/files/rsc_string.h"
#include "quirram/model/serpa/context.h"

class CFormatter;
class CId;

namespace xml {
class CElement;
}

namespace drf {

class CCatalog;
class CCrossReference;
class CSet;
class IReportSet;
class ILinkResolver;

/// The node kinds of the access library.
enum : uint32_t {
    kSignedChar = 1,
    kUnsignedChar = 2,
    kSignedShort = 3,
    kUnsignedShort = 4,
    kSignedLong = 5,
    kUnsignedLong = 6,
    kEnumKind = 7,
    kArrayKind = 8,
    kStructKind = 9,
    kUnionKind = 10,
    kBitfieldKind = 11,
    kFloatKind = 12,
    kS32 = 13,
    kReferenceKind = 14,
    kUnsignedQuad = 15,
    kDoubleFloatKind = 16,
    kSignedInt64 = 17,
    kUnsignedInt64 = 18,
};

/// The text of a node kind ("signed char", ...); ">>unknown type<<" for any other number. It
/// lasts as long as the program.
std::string_view GetKindName(uint32_t kind);

/// The labels a node is read with: its p-name and its three language strings.
struct NodeLabels {
    std::string pName = "*";
    CRscString name;
    CRscString comment;
    CRscString unit;
};

/// The abstract base of the nine node classes. Nodes are made by the type factory and shared
/// by every copy of the type that holds them; a copy of a node shares its children.
class CTypeNode {
public:
    CTypeNode() = default;
    explicit CTypeNode(NodeLabels&& labels);
    CTypeNode(const CTypeNode&) = default;
    CTypeNode& operator=(const CTypeNode&) = default;
    virtual ~CTypeNode() = default;

    /// Reads the kind's details of the current node of `tree`, and the nodes below it. The
    /// base answers 27 ("Not implemented.").
    virtual CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree);

    /// Writes the node's element and then its labels into `parent`; `out`, when given, receives
    /// the node's own element. The base writes the labels only.
    virtual bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);

    /// Resolves the enumeration and reference nodes at and below this one; the base answers false.
    virtual bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                                   CCrossReference& crossReference);

    /// Adds the node's import lines to `imports` and answers the class that a field or class
    /// of this node is built from; "%1" and "%2" in it stand for the item and the member name.
    /// `nested`: the node is a member, so a structure is a class nested in the current one.
    virtual std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested);

    /// Name, comment and unit texts as one sentence; "." for a node without texts.
    virtual std::string GetDescription() const;

    /// Writes the node as a member of another type: the constructor arguments of its field
    /// (and its nested classes, body lines and methods) through the context; adds its size.
    /// False, with the reason appended to `err` (when given), when it cannot be written.
    virtual bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) = 0;

    /// Writes the node as the outermost type of an item's class. The base writes the member form.
    virtual bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err);

    virtual uint32_t GetKind() const = 0;

    /// The p-name.
    const std::string& GetName() const { return pName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& GetFileName() const { return fileName_; }
    bool IsArrayElement() const { return arrayElement_; }
    void SetArrayElement(bool element) { arrayElement_ = element; }

    const CRscString& GetNameString() const { return name_; }
    const CRscString& GetCommentString() const { return comment_; }
    const CRscString& GetUnitString() const { return unit_; }

    /// Warns (level 1) when a limit looks left over from an earlier numeric type of the datum.
    static void CheckSuspiciousLimits(const std::string& name, double minimum, double maximum,
                                      uint32_t kind);

protected:
    /// The "name", "comment", "unit" and "p-name" elements, unless the node is an array element.
    void WriteLabels(xml::CElement& parent, xml::CElement& strings) const;
    /// Adds the node's own element of that name to `parent`, made in place, then the labels;
    /// answers the element, for the caller to fill, and stores it in `out` when given.
    xml::CElement* AddOwnElement(const char* name, xml::CElement& parent, xml::CElement& strings,
                                 xml::CElement** out) const;

private:
    CRscString name_;
    CRscString comment_;
    CRscString unit_;
    std::string pName_ = "*";
    std::string fileName_ = "*";
    bool arrayElement_ = false;
};

using NodePtr = std::shared_ptr<CTypeNode>;

}  // namespace drf
