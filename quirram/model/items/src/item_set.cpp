// The process-wide list of live catalogs, newest last.
#include "quirram/model/items/item_set.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace drf {

namespace {

// Guards the list below; the functions of this module lock it before they touch the list. Built on
// first use, so a catalog registered during static initialization finds it ready.
std::mutex& listMutex() {
    static std::mutex m;
    return m;
}

std::vector<IItemCatalog*>& catalogs() {
    static std::vector<IItemCatalog*> list;
    return list;
}

}  // namespace

IItemCatalog* GetNewestCatalog() {
    std::lock_guard<std::mutex> lock(listMutex());
    return catalogs().empty() ? nullptr : catalogs().back();
}

void RegisterCatalog(IItemCatalog* catalog) {
    if (catalog == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(listMutex());
    catalogs().push_back(catalog);
}

void UnregisterCatalog(IItemCatalog* catalog) {
    std::lock_guard<std::mutex> lock(listMutex());
    auto& list = catalogs();
    // Searches from the back, so a catalog registered twice loses its later entry: unregistering A
    // from [A, B, A] leaves [A, B], and B is then the newest. An unknown or null pointer is not
    // found and changes nothing.
    auto it = std::find(list.rbegin(), list.rend(), catalog);
    if (it != list.rend()) {
        // base() points one past the element a reverse iterator stands for, so the iterator moves
        // on by one first.
        list.erase(std::next(it).base());
    }
}

}  // namespace drf
