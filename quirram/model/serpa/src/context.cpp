// The state of one item's generation that the type nodes write through.
#include "quirram/model/serpa/context.h"

#include "quirram/model/serpa/naming.h"

namespace serpa {

CGeneratorContext::CGeneratorContext(const IScriptSet* set_, CFile* module_, CSegment* imports_,
                                     CSegment* nestedClasses_, CSegment* arguments_,
                                     CSegment* body_, CSegment* methods_, int scope_, int key_)
    : set(set_),
      module(module_),
      imports(imports_),
      nestedClasses(nestedClasses_),
      arguments(arguments_),
      body(body_),
      methods(methods_),
      scope(scope_),
      key(key_) {}

void CGeneratorContext::Push(const std::string& name) {
    if (!dottedName_.empty()) {
        dottedName_ += '.';
    }
    dottedName_ += name;
}

// "a.b.c" becomes "a.b", but a lone "a" stays, so Push("b") after it gives "a.b", not "b".
void CGeneratorContext::Pop() {
    size_t dot = dottedName_.rfind('.');
    if (dot != std::string::npos) {
        dottedName_.erase(dot);
    }
}

std::string CGeneratorContext::GetName(bool lastOnly) const {
    size_t dot = dottedName_.rfind('.');
    // With lastOnly, "a.b" gives "b". A name whose last dot is its first character, such as ".b",
    // comes back whole.
    if (lastOnly && dot != std::string::npos && dot > 0) {
        return dottedName_.substr(dot + 1);
    }
    return dottedName_;
}

std::string CGeneratorContext::UniqueName(const CSegment* scope, const std::string& name) {
    // The segment pointer serves only as a map key and is not read through. operator[] starts an
    // empty record for a class body seen for the first time.
    return uniqueName(name, (*names_)[scope]);
}

}  // namespace serpa
