// What the calculator's start leaves for its automation objects.
#pragma once

#include <string>

#include "prog_id_mgr.h"

namespace abaxen {

/// The application's one program ID manager (with or without data).
CProgIDMgr& ApplicationManager();
/// The manager when its data was loaded, else null.
CProgIDMgr* LoadedManager();
const std::string& ProgramPath();
const std::string& HelpFile();

/// Set once at the program's start.
void SetProgramPath(std::string path);
void SetHelpFile(std::string path);
/// Loads the data of ApplicationManager(); LoadedManager() names it only on success.
bool LoadApplicationData();

}  // namespace abaxen
