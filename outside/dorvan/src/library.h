// The library's tables: every open catalog, file, tree and string service, and the byte arrays
// handed to callers, behind one process-wide lock.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "catalog.h"
#include "lock.h"
#include "model.h"
#include "tree.h"

namespace dorvan {

struct FileObj {
    std::shared_ptr<const Document> doc;
    bool extendedIds = false;
    uint32_t awareLevels = 0;  // bit per declared level
    bool hasSelection = false;
    uint16_t selected = 0;
};

struct CatalogObj {
    Catalog cat;
};

struct TreeObj {
    uint32_t owner = 0;  // the file handle that issued the tree
    std::unique_ptr<TypeTree> tree;
};

struct ServiceObj {
    struct LanguageFile {
        ProgramId pid{};
        uint8_t scope = 0;
        std::string path;
    };
    std::vector<uint32_t> keys;
    std::vector<LanguageFile> languageFiles;  // in catalog order
    std::map<std::string, std::shared_ptr<const Document>> loaded;
    // What one program ID and scope find: the readable language files, in catalog order
    // (documents held by `loaded`), and the answer for each index asked so far under the
    // present keys. Every string of a set asks with the same pair, and sets of one program ID
    // ask for the same indexes.
    struct Match {
        std::vector<const Document*> files;
        // The text found, or null for an index that only other languages have.
        std::unordered_map<uint32_t, const std::string*> answers;
    };
    std::map<std::pair<ProgramId, uint8_t>, Match> matching;
    // The entry of `matching` asked last (entries stay where they are while the service runs).
    std::map<std::pair<ProgramId, uint8_t>, Match>::iterator lastMatch;
    bool hasLastMatch = false;
};

using Object = std::variant<FileObj, CatalogObj, TreeObj, ServiceObj>;

struct ArrayObj {
    std::unique_ptr<uint8_t[]> data;
    size_t length = 0;
    uint32_t owner = 0;
};

class Library {
public:
    Lock mutex;

    /// A new handle for an object; 0 when the handle space is used up.
    uint32_t add(Object obj);
    template <typename T>
    T* get(uint32_t handle) {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : std::get_if<T>(&it->second);
    }
    /// Removes a handle with every tree and array it issued.
    void remove(uint32_t handle);

    /// A library-owned copy of `bytes` recorded against `owner`; null for an empty value.
    uint8_t* newArray(uint32_t owner, const Bytes& bytes);
    const ArrayObj* array(const uint8_t* p) const;
    bool freeArray(const uint8_t* p);

private:
    uint32_t next_ = 1;
    std::unordered_map<uint32_t, Object> objects_;
    std::map<const uint8_t*, ArrayObj> arrays_;
    // What each handle issued, so that closing one handle costs what it issued, not every
    // object alive.
    std::unordered_map<uint32_t, std::set<uint32_t>> treesOf_;
    std::unordered_map<uint32_t, std::set<const uint8_t*>> arraysOf_;
};

/// The one library instance, built on first use. Inline, so that a call reaches it with the
/// guard's test and no call of its own.
inline Library& library() {
    static Library lib;
    return lib;
}

}  // namespace dorvan
