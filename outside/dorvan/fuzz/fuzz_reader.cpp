// libFuzzer entry: any bytes as a resource file or a catalog must give a result code, no crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../src/catalog.h"
#include "../src/reader.h"
#include "../src/texts.h"
#include "../src/tree.h"

namespace {

// Walks a tree the reader accepted, arrays once per index; each reference takes the type of
// the same index, as the resolving caller would graft it.
void walk(const dorvan::Document& doc, dorvan::TypeTree& tree) {
    int steps = 0;
    int grafts = 0;
    while (tree.next() && ++steps < 100000) {
        const dorvan::Node& node = *tree.current()->node;
        if (node.kind == VESK_NODE_ARRAY) {
            tree.setArrayMode(1);
        } else if (node.kind == VESK_NODE_REFERENCE && grafts < 4) {
            auto it = doc.nvts.find(node.refIndex);
            if (it != doc.nvts.end() && tree.graft(it->second.root) == VESK_OK) {
                ++grafts;
                tree.reset();
            }
        }
    }
}

// Whether a detail follows its code's message in the error text without being cut: the file's
// own text in it (a version) is bounded.
bool wholeDetail(VeskErrorCode rc, const std::string& detail) {
    return std::string(dorvan::errorMessage(rc)).size() + 1 + detail.size() <=
           dorvan::kErrorTextMax;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    dorvan::Document doc;
    std::string why;
    // What a call would say of a wrong version, as the exported calls keep it.
    dorvan::CallDetail detail;
    dorvan::callDetail() = &detail;
    const VeskErrorCode rc = dorvan::parseDocumentText(content, doc, &why);
    // A refused record is named within what the callers' buffers hold, and so is a version.
    if (!why.empty() && dorvan::recordErrorText(rc, why).size() > dorvan::kErrorTextMax)
        __builtin_trap();
    if (!detail.text.empty() && (detail.code != rc || !wholeDetail(rc, detail.text)))
        __builtin_trap();
    if (rc == VESK_OK) {
        // Limits read from raw values of any length: the input's first and last bytes.
        const std::span<const uint8_t> low(data, std::min<size_t>(size, 8));
        const std::span<const uint8_t> high(data + size - std::min<size_t>(size, 5),
                                            std::min<size_t>(size, 5));
        for (auto& [index, nvt] : doc.nvts) {
            // Read where the document holds it, as the library's own trees are.
            dorvan::TypeTree tree(&nvt.root);
            (void)tree.nodeCount();
            walk(doc, tree);
            tree.applyOverride(&low, &high);
            tree.reset();
            tree.find("a.b");
        }
        for (auto& [index, cpt] : doc.cpts) {
            dorvan::TypeTree tree(cpt.root);
            walk(doc, tree);
        }
    }
    dorvan::Catalog cat;
    detail = {};
    const VeskErrorCode catalogRc = dorvan::parseCatalogText(content, "/nonexistent", cat);
    if (!detail.text.empty() && (detail.code != catalogRc || !wholeDetail(catalogRc, detail.text)))
        __builtin_trap();
    dorvan::callDetail() = nullptr;
    return 0;
}
