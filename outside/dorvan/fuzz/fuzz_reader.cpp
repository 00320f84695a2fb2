// libFuzzer entry: any bytes as a resource file or a catalog must give a result code, no crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../src/catalog.h"
#include "../src/reader.h"
#include "../src/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    dorvan::Document doc;
    if (dorvan::parseDocumentText(content, doc) == VESK_OK) {
        // Walk every tree the reader accepted, arrays once per index.
        for (auto& [index, nvt] : doc.nvts) {
            dorvan::TypeTree tree(nvt.root);
            int steps = 0;
            while (tree.next() && ++steps < 100000) {
                if (tree.current()->node->kind == VESK_NODE_ARRAY)
                    tree.setArrayMode(1);
            }
            tree.find("a.b");
        }
    }
    dorvan::Catalog cat;
    dorvan::parseCatalogText(content, "/nonexistent", cat);
    return 0;
}
