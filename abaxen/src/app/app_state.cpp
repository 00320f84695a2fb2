// The calculator's process-wide state: its manager and the paths it shows.
#include "app/app_state.h"

namespace abaxen {

namespace {

// Holds the one manager, the outcome of its last load and two paths, shared by the functions
// below. Building it loads nothing: LoadedManager() stays null until LoadApplicationData()
// succeeds, while ApplicationManager() works at any time.
struct AppState {
    CProgIDMgr manager{RegistryValueReader()};
    bool loaded = false;
    std::string programPath;
    std::string helpFile;
};

AppState& state() {
    // Built on the first call, so it exists whichever function runs first.
    static AppState s;
    return s;
}

}  // namespace

CProgIDMgr& ApplicationManager() {
    return state().manager;
}
CProgIDMgr* LoadedManager() {
    return state().loaded ? &state().manager : nullptr;
}
const std::string& ProgramPath() {
    return state().programPath;
}
const std::string& HelpFile() {
    return state().helpFile;
}
void SetProgramPath(std::string path) {
    state().programPath = std::move(path);
}
void SetHelpFile(std::string path) {
    state().helpFile = std::move(path);
}

bool LoadApplicationData() {
    // A failed repeat load turns LoadedManager() back to null.
    state().loaded = state().manager.Load();
    return state().loaded;
}

}  // namespace abaxen
