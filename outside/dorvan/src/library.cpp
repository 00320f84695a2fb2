// The library's tables: every open catalog, file, tree and string service, and the byte arrays
// handed to callers, behind one process-wide lock.
#include "library.h"

#include <cstring>

namespace dorvan {

uint32_t Library::add(Object obj) {
    // Handles are never reused, so a stale one can never name a newer object.
    if (next_ == 0)
        return 0;
    uint32_t h = next_++;
    if (const TreeObj* t = std::get_if<TreeObj>(&obj))
        treesOf_[t->owner].insert(h);
    objects_.emplace(h, std::move(obj));
    return h;
}

void Library::remove(uint32_t handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end())
        return;
    if (const TreeObj* t = std::get_if<TreeObj>(&it->second)) {
        auto owner = treesOf_.find(t->owner);
        if (owner != treesOf_.end() && owner->second.erase(handle) != 0 && owner->second.empty())
            treesOf_.erase(owner);
    }
    objects_.erase(it);
    // Trees the handle issued go with it (their own arrays stay until freed, as before).
    if (auto trees = treesOf_.find(handle); trees != treesOf_.end()) {
        for (uint32_t tree : trees->second)
            objects_.erase(tree);
        treesOf_.erase(trees);
    }
    if (auto arrays = arraysOf_.find(handle); arrays != arraysOf_.end()) {
        for (const uint8_t* p : arrays->second)
            arrays_.erase(p);
        arraysOf_.erase(arrays);
    }
}

uint8_t* Library::newArray(uint32_t owner, const Bytes& bytes) {
    if (bytes.empty())
        return nullptr;
    ArrayObj a;
    a.data = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(a.data.get(), bytes.data(), bytes.size());
    a.length = bytes.size();
    a.owner = owner;
    uint8_t* p = a.data.get();
    arrays_.emplace(p, std::move(a));
    arraysOf_[owner].insert(p);
    return p;
}

const ArrayObj* Library::array(const uint8_t* p) const {
    auto it = arrays_.find(p);
    return it == arrays_.end() ? nullptr : &it->second;
}

bool Library::freeArray(const uint8_t* p) {
    auto it = arrays_.find(p);
    if (it == arrays_.end())
        return false;
    if (auto owner = arraysOf_.find(it->second.owner); owner != arraysOf_.end()) {
        owner->second.erase(p);
        if (owner->second.empty())
            arraysOf_.erase(owner);
    }
    arrays_.erase(it);
    return true;
}

}  // namespace dorvan
