// The state of one item's generation that the type nodes write through.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "quirram/model/serpa/file.h"

namespace serpa {

class IScriptSet;

/// Carries what the type nodes of one class need: the set, the module and five of its segments
/// (all borrowed), the scope and key (-1 and -1 inside a nested class), three counters and the
/// dotted name of the class being written. The nodes read and write the fields directly.
class CGeneratorContext {
public:
    using CSegment = CFile::CSegment;

    CGeneratorContext(const IScriptSet* set, CFile* module, CSegment* imports,
                      CSegment* nestedClasses, CSegment* arguments, CSegment* body,
                      CSegment* methods, int scope, int key);
    virtual ~CGeneratorContext() = default;

    /// Appends "." (unless the dotted name is empty) and the name.
    void Push(const std::string& name);
    /// Cuts the dotted name at its last "."; a name without "." stays as it is.
    void Pop();
    /// With `lastOnly`, the part after the last "." when that "." is not the first character;
    /// otherwise the whole dotted name.
    std::string GetName(bool lastOnly) const;

    /// A name for a field or nested class of the class whose nested classes go to `scope`: the
    /// name itself the first time this item's generation asks for it in that class, then
    /// "<name>_2", "<name>_3", ..., so that no name of a class body hides another.
    std::string UniqueName(const CSegment* scope, const std::string& name);
    /// Gives out names from the same record as `other`, a context of the same item.
    void ShareNames(const CGeneratorContext& other) { names_ = other.names_; }

    const IScriptSet* set;
    CFile* module;
    CSegment* imports;
    CSegment* nestedClasses;
    CSegment* arguments;
    CSegment* body;
    CSegment* methods;
    int scope;
    int key;
    int size = 0;
    unsigned bitMask = 0;
    int bitfieldGroups = 0;
    std::string itemName;

private:
    std::string dottedName_;
    // The names given out per class body; shared by the nested contexts of one item.
    std::shared_ptr<std::map<const CSegment*, std::set<std::string>>> names_ =
        std::make_shared<std::map<const CSegment*, std::set<std::string>>>();
};

}  // namespace serpa
