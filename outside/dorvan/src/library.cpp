// The library's tables: every open catalog, file, tree and string service, and the byte arrays
// handed to callers, behind one process-wide lock.
#include "library.h"

#include <cstring>

#include "texts.h"

namespace dorvan {

// Keeps objects and arrays in two dense tables, each with an index from handle or pointer to
// position. Erasing fills the hole with the last entry, so positions and pointers into the tables
// go stale after a removal, while handles and array pointers still find their entries. Each slot
// counts the trees and arrays issued under its handle, which lets removal skip a scan when there
// are none. Retired trees and small buffers wait in bounded spare lists for the next request.
constinit Library theLibrary;

void Library::keepSpare(std::unique_ptr<TypeTree> tree) {
    if (!tree || spareTrees_.size() >= kSpareTreesMax)
        return;
    // What the tree copied goes now; only the walk's room is kept.
    tree->release();
    spareTrees_.push_back(std::move(tree));
}

std::unique_ptr<TypeTree> Library::newTree(const Node* root) {
    if (spareTrees_.empty())
        return std::make_unique<TypeTree>(root);
    std::unique_ptr<TypeTree> tree = std::move(spareTrees_.back());
    spareTrees_.pop_back();
    tree->assign(root);
    return tree;
}

void Library::eraseObject(uint32_t pos) {
    if (TreeObj* t = std::get_if<TreeObj>(&objects_[pos].obj))
        keepSpare(std::move(t->tree));
    // The index entry goes first, while the slot still holds its own handle. With four objects,
    // erasing position 1 moves position 3 there and re-points its handle to 1; erasing position 3
    // moves nothing.
    objectIndex_.erase(objects_[pos].handle);
    if (pos + 1 != objects_.size()) {
        objects_[pos] = std::move(objects_.back());
        objectIndex_.move(objects_[pos].handle, pos);
    }
    objects_.pop_back();
}

void Library::eraseArray(uint32_t pos) {
    arrayIndex_.erase(arrays_[pos].data.get());
    // Small buffers are allocated at the full kSmallArray whatever length was asked for, so a
    // spare fits the next small request.
    if (arrays_[pos].length <= kSmallArray && spareArrays_.size() < kSpareArraysMax)
        spareArrays_.push_back(std::move(arrays_[pos].data));
    if (pos + 1 != arrays_.size()) {
        arrays_[pos] = std::move(arrays_.back());
        arrayIndex_.move(arrays_[pos].data.get(), pos);
    }
    arrays_.pop_back();
}

void Library::forgetIssued(uint32_t owner, uint32_t Slot::*count) {
    if (Slot* s = find(owner); s && s->*count > 0)
        --(s->*count);
}

uint32_t Library::addObject(Object obj) {
    // Handles are never reused, so a stale one can never name a newer object.
    if (next_ == 0)
        return 0;
    // Once the counter comes round to 0 it stays there, and adding fails with 0 from then on.
    uint32_t h = next_++;
    if (const TreeObj* t = std::get_if<TreeObj>(&obj)) {
        if (Slot* owner = find(t->owner))
            ++owner->trees;
    }
    objects_.push_back(Slot{h, 0, 0, std::move(obj)});
    objectIndex_.insert(h, static_cast<uint32_t>(objects_.size() - 1));
    return h;
}

void Library::remove(uint32_t handle) {
    Slot* s = find(handle);
    if (!s)
        return;
    if (const TreeObj* t = std::get_if<TreeObj>(&s->obj)) {
        // Copied out because eraseObject overwrites or destroys this slot. The owner is then
        // looked up afresh, as it may have been the entry that moved.
        const uint32_t owner = t->owner;
        eraseObject(static_cast<uint32_t>(s - objects_.data()));
        forgetIssued(owner, &Slot::trees);
        return;
    }
    const bool hasTrees = s->trees > 0;
    const bool hasArrays = s->arrays > 0;
    // Trees the handle issued go with it (their own arrays stay until freed, as before). From
    // the end down, an entry moved into a hole has been looked at already.
    if (hasTrees) {
        for (size_t i = objects_.size(); i-- > 0;) {
            const TreeObj* t = std::get_if<TreeObj>(&objects_[i].obj);
            if (t && t->owner == handle)
                eraseObject(static_cast<uint32_t>(i));
        }
    }
    if (hasArrays) {
        for (size_t i = arrays_.size(); i-- > 0;)
            if (arrays_[i].owner == handle)
                eraseArray(static_cast<uint32_t>(i));
    }
    // Looked up again, since erasing trees may have moved this slot and left s pointing elsewhere.
    eraseObject(objectIndex_.find(handle));
}

uint8_t* Library::newArray(uint32_t owner, const Bytes& bytes) {
    return newArray(owner, bytes.data(), bytes.size());
}

uint8_t* Library::newArray(uint32_t owner, const uint8_t* bytes, size_t size) {
    if (size == 0)
        return nullptr;
    ArrayObj a;
    if (size > kSmallArray) {
        a.data = std::make_unique<uint8_t[]>(size);
    } else if (spareArrays_.empty()) {
        a.data = std::make_unique<uint8_t[]>(kSmallArray);
    } else {
        a.data = std::move(spareArrays_.back());
        spareArrays_.pop_back();
    }
    std::memcpy(a.data.get(), bytes, size);
    a.length = size;
    a.owner = owner;
    // The heap block stays put when its ArrayObj moves, so this address can serve as the index
    // key.
    uint8_t* p = a.data.get();
    arrays_.push_back(std::move(a));
    arrayIndex_.insert(p, static_cast<uint32_t>(arrays_.size() - 1));
    if (Slot* s = find(owner))
        ++s->arrays;
    return p;
}

const ArrayObj* Library::array(const uint8_t* p) const {
    const uint32_t pos = arrayIndex_.find(p);
    return pos == arrayIndex_.kNone ? nullptr : &arrays_[pos];
}

bool Library::freeArray(const uint8_t* p) {
    const uint32_t pos = arrayIndex_.find(p);
    if (pos == arrayIndex_.kNone)
        return false;
    const uint32_t owner = arrays_[pos].owner;
    eraseArray(pos);
    forgetIssued(owner, &Slot::arrays);
    return true;
}

VeskErrorCode Library::keepFault(VeskErrorCode code, std::string text) {
    const std::thread::id self = std::this_thread::get_id();
    // Each thread keeps only its latest fault. New ones go at the back, so a full list drops the
    // oldest from the front.
    std::erase_if(faults_, [self](const KeptFault& f) { return f.thread == self; });
    if (faults_.size() >= kKeptFaultsMax)
        faults_.erase(faults_.begin());
    faults_.push_back({self, code, std::move(text)});
    lastSystemReason() = kReasonRecord;
    return code;
}

const std::string* Library::fault(VeskErrorCode code) const {
    const std::thread::id self = std::this_thread::get_id();
    // A thread has at most one entry, so a different code there ends the search with null.
    for (const KeptFault& f : faults_)
        if (f.thread == self)
            return f.code == code ? &f.text : nullptr;
    return nullptr;
}

}  // namespace dorvan
