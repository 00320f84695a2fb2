// Message texts of the engine by string id: the built-in English table or a language module.
#pragma once

#include <string>

#include "ferlix/export.h"

namespace ferlix {

/// The text of a string id from the current text module, at most 1023 characters. An id that
/// the module lacks gives the empty text and an error-level trace line.
FERLIX_API std::string GetMessageText(unsigned id);

/// The built-in English text of an id, or null when the library has none.
FERLIX_API const char* BuiltinMessageText(unsigned id);

/// Chooses the text module: the module "<base><LANGUAGE>.strings" in folder when the language
/// is 2 to 8 letters and the file loads, else the built-in table. Returns true when a module
/// was loaded. A module with a text whose printf conversions differ from the English text's,
/// or with a malformed line, is refused whole.
FERLIX_API bool LoadLanguageModule(const std::string& folder, const std::string& language);

/// Goes back to the built-in table (the library's unload step).
FERLIX_API void UnloadLanguageModule();

/// The library's load step: reads the language from the registry and loads its module from the
/// folder of the library file. Runs once at load; callable again by tests.
FERLIX_API void AttachLanguageModule();
/// The same with the folder given (the library's own folder in AttachLanguageModule).
FERLIX_API void AttachLanguageModuleFrom(const std::string& folder);

}  // namespace ferlix
