// The table of special actions of the script report.
#include "quirram/model/serpa/actions.h"

#include <map>
#include <mutex>

namespace serpa {

namespace {

// Guards every use of the map in table(): the insertions of Initialize and the lookup of
// GetAction.
std::mutex gMutex;

std::map<std::string, int>& table() {
    static std::map<std::string, int> rows;
    return rows;
}

}  // namespace

void CActions::Initialize() {
    std::lock_guard<std::mutex> lock(gMutex);
    // emplace leaves a stored key alone, so repeating this call at each script run is harmless.
    table().emplace("00:00:00:00:00:00:00:00-0.SNVT_obj_status", kSkip);
    table().emplace("90:00:00:05:00:00:00:00-1.UFPTnodeObject", kRenameNodeObject);
}

int CActions::GetAction(const std::string& prefix, const std::string& itemName) {
    // Needs no lock, as it reads no shared data.
    if (itemName.find('~') != std::string::npos) {
        return kSkip;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = table().find(prefix + "." + itemName);
    return it != table().end() ? it->second : kNone;
}

}  // namespace serpa
