// What one report run knows of its set folders: those it found or made, and those whose usage
// hints file stands.
#pragma once

#include <string>

namespace quirram {

/// Within one run of the running report a set writes several files into its folder; once the
/// folder and its hints file are known to stand, the later files need not ask the file system
/// again. What a run learned is forgotten when the next run starts, and nothing is kept while
/// no report runs, so a folder or file removed between runs is found missing as before. The
/// knowledge is the calling thread's: a run reports on one thread.
namespace runfolders {

/// Creates the folder with its missing parents unless this run already found or made it; as
/// CreateFolderPath, `made` (when given) tells whether this call made it.
bool EnsureFolder(const std::string& folder, std::string* err, bool* made);

/// True when this run made the folder, so that a file in it is there only if the run wrote it.
bool MadeByRun(const std::string& folder);

/// True when this run found or wrote the folder's hints file.
bool HasHints(const std::string& folder);

/// Notes that the folder's hints file stands.
void NoteHints(const std::string& folder);

}  // namespace runfolders

}  // namespace quirram
