// What the type nodes ask of the catalog when they resolve their references.
#pragma once

#include <cstdint>
#include <string>

namespace drf {

class CCrossReference;
class CReportable;
class CSet;
class CType;

/// Finds the report of a referenced item in the set that holds it; the catalog implements it.
class ILinkResolver {
public:
    virtual ~ILinkResolver() = default;

    /// Resolves a reference of `set` to the item (reference kind 1 network variable, 2
    /// configuration property, 3 enumeration, 4 functional profile; file kind of the library)
    /// at (scope, index). On success the cross reference's target holds the item's report link
    /// and `referee`, when given, the item. `counter` grows by one for every item that had to be
    /// loaded. On failure `err`, when given, gets the reason.
    virtual bool ResolveLink(CSet& set, uint32_t kind, uint32_t fileKind, uint32_t scope,
                             uint32_t index, uint32_t& counter, CCrossReference& crossReference,
                             CReportable** referee, std::string* err) = 0;
};

/// An item that owns a type tree (a network variable type); a resolved reference reads the
/// size of its referee's type through it, and whether it may import the referee's class.
class ITypeOwner {
public:
    virtual ~ITypeOwner() = default;
    virtual const CType& GetType() const = 0;
    /// Whether the item gets a module with its class, which other modules can import.
    virtual bool HasScriptClass() const = 0;
};

}  // namespace drf
