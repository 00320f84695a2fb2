// The library's tables: every open catalog, file, tree and string service, and the byte arrays
// handed to callers, behind one process-wide lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "catalog.h"
#include "flat_index.h"
#include "lock.h"
#include "match_groups.h"
#include "model.h"
#include "tree.h"

namespace dorvan {

struct FileObj {
    std::shared_ptr<const Document> doc;
    bool extendedIds = false;
    uint32_t awareLevels = 0;  // bit per declared level
    // The enumeration selected, in `doc` (which never changes).
    const EnumSet* selected = nullptr;
};

struct CatalogObj {
    Catalog cat;
};

struct TreeObj {
    uint32_t owner = 0;  // the file handle that issued the tree
    std::unique_ptr<TypeTree> tree;
    // The document whose record the tree reads until it changes.
    std::shared_ptr<const Document> doc;
};

struct ServiceObj {
    struct LanguageFile {
        std::string path;
        // Loaded when its group is first asked for; null when it did not read.
        std::shared_ptr<const Document> doc;
    };
    std::vector<uint32_t> keys;
    std::vector<LanguageFile> languageFiles;  // in catalog order
    MatchGroups groups;                       // of `languageFiles`, made with them
    // What one group's program IDs and scope find: the readable language files, in catalog
    // order (documents held by `languageFiles`). An answer is not kept: few indexes are asked
    // twice, and a search of the files costs less than keeping its answer.
    struct Match {
        bool made = false;  // `files` looked for: the group was asked for
        std::vector<const Document*> files;
    };
    std::vector<Match> matches;  // one for each of `groups`
    // Strings come in runs of one program ID and scope: the pair asked last and its group
    // (MatchGroups::kNone when it has none).
    ProgramId lastPid{};
    uint8_t lastScope = 0;
    uint32_t lastGroup = MatchGroups::kNone;
    bool hasLast = false;
};

// Catalogs and string services are few and large: kept apart, they leave every entry of the
// table the size of a file or a tree.
using Object =
    std::variant<FileObj, TreeObj, std::unique_ptr<CatalogObj>, std::unique_ptr<ServiceObj>>;

struct ArrayObj {
    std::unique_ptr<uint8_t[]> data;
    size_t length = 0;
    uint32_t owner = 0;
};

class Library {
public:
    Lock mutex;

    /// A new handle for an object; 0 when the handle space is used up.
    template <typename T>
    uint32_t add(T obj) {
        if constexpr (kBoxed<T>)
            return addObject(Object(std::make_unique<T>(std::move(obj))));
        else
            return addObject(Object(std::move(obj)));
    }
    /// The object of a handle when it is of that type; null otherwise. The pointer to a file or
    /// a tree is good until the next add or remove.
    template <typename T>
    T* get(uint32_t handle) {
        Slot* s = find(handle);
        if (!s)
            return nullptr;
        if constexpr (kBoxed<T>) {
            auto* boxed = std::get_if<std::unique_ptr<T>>(&s->obj);
            return boxed ? boxed->get() : nullptr;
        } else {
            return std::get_if<T>(&s->obj);
        }
    }
    /// Removes a handle with every tree and array it issued.
    void remove(uint32_t handle);

    /// A tree reading `*root` (see TypeTree), one freed lately where there is one: a report
    /// makes and frees thousands, each walk's room made again otherwise.
    std::unique_ptr<TypeTree> newTree(const Node* root);

    /// A library-owned copy of `bytes` recorded against `owner`; null for an empty value.
    uint8_t* newArray(uint32_t owner, const Bytes& bytes);
    /// The same for `size` bytes at `bytes`, with no vector made first.
    uint8_t* newArray(uint32_t owner, const uint8_t* bytes, size_t size);
    const ArrayObj* array(const uint8_t* p) const;
    bool freeArray(const uint8_t* p);

    /// Keeps `text` as the error text of `code`, which the calling thread's call is about to
    /// answer for a file refused for one of its records, and answers `code`.
    VeskErrorCode keepFault(VeskErrorCode code, std::string text);
    /// That text, when the calling thread's last kept fault was of `code`; else null. Whether
    /// it belongs to the thread's last call is for the caller to know (kReasonRecord).
    const std::string* fault(VeskErrorCode code) const;

private:
    struct Slot {
        uint32_t handle = 0;
        // What the handle issued and has not been freed, so that closing a handle that issued
        // nothing looks at nothing else.
        uint32_t trees = 0;
        uint32_t arrays = 0;
        Object obj;
    };
    // Handles come in sequence: their low bits spread them over the buckets as they are.
    struct HandleHash {
        size_t operator()(uint32_t h) const { return h; }
    };
    struct AddressHash {
        size_t operator()(const uint8_t* p) const {
            return static_cast<size_t>(
                (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
        }
    };

    template <typename T>
    static constexpr bool kBoxed = std::is_same_v<T, CatalogObj> || std::is_same_v<T, ServiceObj>;

    uint32_t addObject(Object obj);
    Slot* find(uint32_t handle) {
        const uint32_t pos = objectIndex_.find(handle);
        return pos == objectIndex_.kNone ? nullptr : &objects_[pos];
    }
    void eraseObject(uint32_t pos);
    void keepSpare(std::unique_ptr<TypeTree> tree);
    void eraseArray(uint32_t pos);
    void forgetIssued(uint32_t owner, uint32_t Slot::*count);

    uint32_t next_ = 1;
    // Live objects and arrays in dense tables, each found through an index by handle or by
    // address: neither takes a node of its own, and a removal moves the last entry into the
    // hole.
    std::vector<Slot> objects_;
    FlatIndex<uint32_t, HandleHash> objectIndex_;
    std::vector<ArrayObj> arrays_;
    FlatIndex<const uint8_t*, AddressHash> arrayIndex_;
    // Program IDs and values are a few bytes each: room for them is made of one size and kept
    // when freed, for the next.
    static constexpr size_t kSmallArray = 16;
    static constexpr size_t kSpareArraysMax = 64;
    std::vector<std::unique_ptr<uint8_t[]>> spareArrays_;
    // Trees freed lately, for newTree; few are live at once.
    static constexpr size_t kSpareTreesMax = 16;
    std::vector<std::unique_ptr<TypeTree>> spareTrees_;
    // The texts of kept faults, one a thread, the latest last; bounded, so that threads that
    // ended leave no more than that many behind.
    struct KeptFault {
        std::thread::id thread;
        VeskErrorCode code;
        std::string text;
    };
    static constexpr size_t kKeptFaultsMax = 64;
    std::vector<KeptFault> faults_;
};

/// The one library instance: built before any code runs (its tables start empty), so that a
/// call reaches it without a test of whether it is made yet.
extern constinit Library theLibrary;
inline Library& library() {
    return theLibrary;
}

}  // namespace dorvan
