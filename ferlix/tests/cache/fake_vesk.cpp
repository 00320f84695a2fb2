// An in-memory access library for the type-file cache tests: counts every open and close.
#include "fake_vesk.h"

#include "type_file_cache.h"

#include <cstring>

namespace fake {
namespace {

// The one state behind the whole table. The calls are plain functions without a context argument,
// so they have to share it; a test that wants a fresh start calls reset().
State gState;

int32_t OpenCatalog(const char*, uint8_t mode, uint32_t* catalog) {
    State& s = gState;
    ++s.catalogOpens;
    // Counted and noted before the outcome is known, so failed tries show up as well.
    s.catalogModes.push_back(mode);
    if (!s.catalogExists || (mode == 1 && s.readOnlyCatalogFails)) {
        return 4;
    }
    *catalog = s.next++;
    // Catalogs and files share one handle map and one counter, so their handles don't collide.
    s.openFiles[*catalog] = "";
    return 0;
}

// Goes through OpenCatalog for both tries. When read-only fails, one call therefore adds two to
// catalogOpens and the modes 1 and 0 to catalogModes, and the second status is the answer.
int32_t OpenCatalogPreferReadOnly(const char* folder, uint32_t* catalog) {
    int32_t status = OpenCatalog(folder, 1, catalog);
    return status != 0 ? OpenCatalog(folder, 0, catalog) : status;
}

int32_t CatalogRefresh(uint32_t catalog) {
    ++gState.refreshes;
    return gState.openFiles.count(catalog) ? 0 : 1;
}

int32_t CloseCatalog(uint32_t catalog) {
    // The same counter as for files. A second close of a handle is still counted but returns 1.
    ++gState.closes;
    return gState.openFiles.erase(catalog) ? 0 : 1;
}

int32_t SearchCatalog(uint32_t catalog, const uint8_t* pid, uint8_t scope, uint32_t kind, uint16_t,
                      char* path, uint32_t* length, uint16_t*, uint32_t* hasFormat) {
    ++gState.searches;
    if (!gState.openFiles.count(catalog)) {
        return 1;
    }
    // The first entry that matches wins, so the order of the list matters when several fit.
    for (const Listed& l : gState.catalog) {
        if (l.kind == kind && ferlix::ProgramIdsMatch(l.pid, l.scope, pid, scope)) {
            // On entry the length is the room including the end zero, on return the length without
            // it: a path of 10 characters needs 11 and reports 10.
            if (l.path.size() + 1 > *length) {
                return 7;
            }
            std::memcpy(path, l.path.c_str(), l.path.size() + 1);
            *length = static_cast<uint32_t>(l.path.size());
            if (hasFormat != nullptr) {
                *hasFormat = 0;
            }
            return 0;
        }
    }
    return 4;
}

int32_t OpenFile(const char* path, uint32_t, uint32_t, uint32_t, uint32_t* file) {
    ++gState.fileOpens;
    // A status set for the path wins even if the file exists.
    if (auto failing = gState.openStatus.find(path); failing != gState.openStatus.end()) {
        return failing->second;
    }
    if (!gState.files.count(path)) {
        return 4;
    }
    *file = gState.next++;
    gState.openFiles[*file] = path;
    return 0;
}

int32_t ExtendedDataTypeAware(uint32_t file, uint32_t level) {
    // Levels are appended, so a repeated call for one file stays visible to the test.
    gState.extendedLevels[file].push_back(level);
    return 0;
}

int32_t CloseFile(uint32_t handle) {
    ++gState.closes;
    return gState.openFiles.erase(handle) ? 0 : 1;
}

int32_t ScanTypeTree(uint32_t tree, uint16_t* size, uint32_t* nodes) {
    auto it = gState.trees.find(tree);
    if (it == gState.trees.end()) {
        return 1;
    }
    // A scan puts the cursor back to the first node; the reads that follow start from there.
    gState.cursor[tree] = 0;
    *nodes = static_cast<uint32_t>(it->second.size());
    if (size != nullptr) {
        *size = static_cast<uint16_t>(it->second.size());  // a byte a node
    }
    return 0;
}

int32_t ReadTypeTreeNode(uint32_t tree, uint32_t* kind, uint16_t*, uint16_t*, char*, uint32_t*,
                         uint8_t*, uint32_t*, uint8_t*, uint32_t*, uint8_t*, uint32_t*) {
    auto it = gState.trees.find(tree);
    if (it == gState.trees.end()) {
        return 1;
    }
    // The cursor moves past the node it returns, so the calls that work on the current node use
    // cursor - 1. A read gives 22 for a node and 25 at the end.
    std::size_t& c = gState.cursor[tree];
    if (c >= it->second.size()) {
        return 25;
    }
    *kind = it->second[c++].kind;
    return 22;
}

// Works on the node read last, so a ReadTypeTreeNode must come first. For a node of another kind
// than 14 it returns 21 and leaves the outputs alone.
int32_t GetReferenceDetails(uint32_t tree, uint8_t* scope, uint16_t* index) {
    const Node& n = gState.trees[tree][gState.cursor[tree] - 1];
    if (n.kind != 14) {
        return 21;
    }
    *scope = n.refScope;
    *index = n.refIndex;
    return gState.referenceDetailsStatus;
}

// Finds the type through the path of the open handle. Each success makes a new tree, which the
// caller has to free or graft.
int32_t GetNVT(uint32_t file, uint16_t index, uint32_t* tree) {
    auto f = gState.openFiles.find(file);
    if (f == gState.openFiles.end()) {
        return 1;
    }
    auto& nvts = gState.files[f->second];
    auto t = nvts.find(index);
    if (t == nvts.end()) {
        return 4;
    }
    *tree = makeTree(t->second);
    return 0;
}

// Replaces the reference read last by the nodes of the other tree. With A, R, B and the cursor
// past R, grafting X, Y gives A, X, Y, B. The cursor stays at 2, so a new scan is needed to read
// from the front.
int32_t GraftReference(uint32_t tree, uint32_t referenced) {
    // On this failure neither tree changes, and the referenced one still has to be freed.
    if (gState.graftStatus != 0) {
        return gState.graftStatus;
    }
    auto& nodes = gState.trees[tree];
    std::size_t at = gState.cursor[tree] - 1;
    std::vector<Node> add = gState.trees[referenced];
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(at));
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
    // After a graft the referenced tree's handle is gone and must not be freed again.
    gState.trees.erase(referenced);
    return 0;
}

int32_t FreeTypeTree(uint32_t tree) {
    return gState.trees.erase(tree) ? 0 : 1;
}

// No texts of its own: the cache then names the status by its number.
int32_t ErrorString(int32_t, char* text, uint32_t*) {
    if (text != nullptr) {
        text[0] = '\0';
    }
    return 1;
}

// Filled by position, so the order here must follow the members of VeskCalls.
const ferlix::VeskCalls kCalls = {
    &OpenCatalog,           &OpenCatalogPreferReadOnly,
    &CatalogRefresh,        &CloseCatalog,
    &SearchCatalog,         &OpenFile,
    &ExtendedDataTypeAware, &CloseFile,
    &ScanTypeTree,          &ReadTypeTreeNode,
    &GetReferenceDetails,   &GetNVT,
    &GraftReference,        &FreeTypeTree,
    &ErrorString,
};

}  // namespace

State& state() {
    return gState;
}

void reset() {
    // Drops open handles and trees too and starts the numbers at 1 again, so handles from before
    // must not be used afterwards.
    gState = State();
}

const ferlix::VeskCalls& calls() {
    return kCalls;
}

uint32_t makeTree(const std::vector<Node>& nodes) {
    // No cursor is set here; the map starts a missing one at 0.
    uint32_t h = gState.next++;
    gState.trees[h] = nodes;
    return h;
}

}  // namespace fake
