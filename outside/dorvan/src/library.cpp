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
    objects_.emplace(h, std::move(obj));
    return h;
}

void Library::remove(uint32_t handle) {
    if (objects_.erase(handle) == 0)
        return;
    for (auto it = objects_.begin(); it != objects_.end();) {
        const TreeObj* t = std::get_if<TreeObj>(&it->second);
        if (t && t->owner == handle)
            it = objects_.erase(it);
        else
            ++it;
    }
    for (auto it = arrays_.begin(); it != arrays_.end();) {
        if (it->second.owner == handle)
            it = arrays_.erase(it);
        else
            ++it;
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
    return p;
}

const ArrayObj* Library::array(const uint8_t* p) const {
    auto it = arrays_.find(p);
    return it == arrays_.end() ? nullptr : &it->second;
}

bool Library::freeArray(const uint8_t* p) {
    return arrays_.erase(p) != 0;
}

Library& library() {
    static Library lib;
    return lib;
}

}  // namespace dorvan
