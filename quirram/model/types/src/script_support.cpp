// Helpers of the nodes' script fields.
#include "script_support.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/base/format.h"
#include "quirram/model/links/link.h"
#include "quirram/model/serpa/naming.h"

namespace drf::detail {

// Builds the pieces of Python text that the nodes' script writers share: numbers, class names,
// imports and nested contexts. For numbers, exactNumber gives the shortest digits of a finite
// value and leaves infinities and not-a-number to floatLiteral. Class and module names take their
// spelling from the serpa naming functions, so a change there shows up in both the import and the
// class text.
std::string exactNumber(double value) {
    // to_chars would write "inf" or "nan", which Python reads as plain names.
    if (!std::isfinite(value)) {
        return floatLiteral(value);
    }
    char buffer[64];
    // With no precision given, 0.1 comes out as "0.1", where "%.17G" gives "0.10000000000000001".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : platform::base::format("%.17G", value);
}

std::string floatLiteral(double value) {
    if (std::isnan(value)) {
        return "float('nan')";
    }
    if (std::isinf(value)) {
        return value > 0 ? "float('inf')" : "-float('inf')";
    }
    return platform::base::format("%.17G", value);
}

std::string replaceInserts(std::string text, const std::string& itemName,
                           const std::string& memberName) {
    for (size_t at = 0; (at = text.find('%', at)) != std::string::npos;) {
        if (at + 1 < text.size() && (text[at + 1] == '1' || text[at + 1] == '2')) {
            const std::string& with = text[at + 1] == '1' ? itemName : memberName;
            text.replace(at, 2, with);
            // Stepping over the inserted text keeps a "%2" inside an item name from being replaced
            // in turn.
            at += with.size();
        } else {
            ++at;
        }
    }
    return text;
}

std::string dottedClassName(const std::string& dotted) {
    size_t dot = dotted.find('.');
    if (dot == std::string::npos) {
        return serpa::classNameForm(dotted);
    }
    return serpa::classNameForm(dotted.substr(0, dot)) + dotted.substr(dot);
}

serpa::CGeneratorContext nestedContext(const serpa::CGeneratorContext& outer,
                                       serpa::CFile::CSegment* nestedClasses,
                                       serpa::CFile::CSegment* arguments,
                                       serpa::CFile::CSegment* body,
                                       serpa::CFile::CSegment* methods, int scope, int key) {
    // The outer imports segment is reused, so what a nested class imports lands beside the outer
    // imports.
    serpa::CGeneratorContext context(outer.set, outer.module, outer.imports, nestedClasses,
                                     arguments, body, methods, scope, key);
    context.itemName = outer.itemName;
    context.ShareNames(outer);
    return context;
}

std::string importItemClass(serpa::CFile::CSegment& imports, const CLink& link) {
    // Where the item's writer puts its module: the sub-package and class-name form of its name.
    std::string package = link.GetPackageName();
    std::string sub = serpa::subPackageWord(link.GetItem());
    std::string name = serpa::classNameForm(link.GetItem());
    imports.Print(0, "import %s.%s.%s", package, sub, name);
    // The name comes twice: once for the module and once for the class inside it.
    return platform::base::format("%s.%s.%s.%s", package, sub, name, name);
}

int clampSize(int64_t size) {
    // 5000000000 becomes 2147483647 and -1 becomes 0.
    return size > INT32_MAX ? INT32_MAX : (size < 0 ? 0 : static_cast<int>(size));
}

void appendError(std::string* err, const std::string& text) {
    if (err != nullptr) {
        *err += text;
    }
}

}  // namespace drf::detail
