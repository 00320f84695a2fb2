// What one report run knows of its set folders: those it found or made, and those whose usage
// hints file stands.
#include "run_folders.h"

#include <cstdint>
#include <unordered_map>

#include "quirram/model/core/running_report.h"
#include "quirram/model/core/utilities.h"

namespace quirram::runfolders {

namespace {

struct Folder {
    bool madeByRun = false;
    bool hints = false;
};

struct Knowledge {
    uint64_t run = 0;
    std::unordered_map<std::string, Folder> folders;
};

// The folders of the present run, or null when no report runs; a new run starts empty.
std::unordered_map<std::string, Folder>* present() {
    thread_local Knowledge knowledge;
    const uint64_t run = GetRunGeneration();
    if (run == 0) {
        knowledge.folders.clear();
        knowledge.run = 0;
        return nullptr;
    }
    if (knowledge.run != run) {
        knowledge.folders.clear();
        knowledge.run = run;
    }
    return &knowledge.folders;
}

const Folder* find(const std::string& folder) {
    auto* folders = present();
    if (folders == nullptr) {
        return nullptr;
    }
    auto it = folders->find(folder);
    return it != folders->end() ? &it->second : nullptr;
}

}  // namespace

bool EnsureFolder(const std::string& folder, std::string* err, bool* made) {
    if (find(folder) != nullptr) {
        if (made != nullptr) {
            *made = false;
        }
        return true;
    }
    bool madeNow = false;
    if (!CreateFolderPath(folder, err, &madeNow)) {
        if (made != nullptr) {
            *made = false;
        }
        return false;
    }
    if (auto* folders = present()) {
        (*folders)[folder].madeByRun = madeNow;
    }
    if (made != nullptr) {
        *made = madeNow;
    }
    return true;
}

bool MadeByRun(const std::string& folder) {
    const Folder* known = find(folder);
    return known != nullptr && known->madeByRun;
}

bool HasHints(const std::string& folder) {
    const Folder* known = find(folder);
    return known != nullptr && known->hints;
}

void NoteHints(const std::string& folder) {
    if (auto* folders = present()) {
        (*folders)[folder].hints = true;
    }
}

}  // namespace quirram::runfolders
