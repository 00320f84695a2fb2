// libFuzzer entry: any bytes as the type and profile files of a set give a tree or a refusal,
// never a crash.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "catalog_tree.h"
#include "platform/fuzz/work_folder.h"

namespace {

// Feeds the fuzzer's bytes to readCatalogTree as the contents of a set's two files, under a fixed,
// well-formed catalog that names them, so the input exercises the reading of those files and not
// of the catalog. The folder and catalog are made once, on the first input, and reused by later
// ones.
const std::string& folder() {
    static const std::string dir = [] {
        std::string d = platform::fuzz::WorkFolder("plentor-fuzz").string();
        std::string sets = d + "/set";
        std::ofstream(d + "/vesk.cat")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"1.0\">\n"
               "  <folder path=\"set\" />\n"
               "  <file kind=\"3\" folder=\"1\" name=\"set.typ\" pid=\"80:01:23:00:00:00:00:00\" "
               "scope=\"3\" data=\"2.05\" mtime=\"0\" />\n"
               "  <file kind=\"4\" folder=\"1\" name=\"set.fpt\" pid=\"80:01:23:00:00:00:00:00\" "
               "scope=\"3\" data=\"2.05\" mtime=\"0\" />\n"
               "</catalog>\n";
        ::mkdir(sets.c_str(), 0700);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = folder();
    for (const char* name : {"/set/set.typ", "/set/set.fpt"}) {
        // Opening truncates, so nothing of a longer earlier input remains, and the temporary
        // stream closes at the end of the statement, before the tree is read.
        std::ofstream(dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plentor::TreeNode root;
    std::string err;
    plentor::readCatalogTree(dir, &root, &err);
    return 0;
}
