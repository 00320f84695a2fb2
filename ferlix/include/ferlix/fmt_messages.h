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

/// True when a language name is acceptable: 1 to 8 ASCII letters, nothing else.
FERLIX_API bool IsValidLanguageName(const std::string& language);

/// The file name of the language module for a base name and language ("ferlixDEU.strings").
FERLIX_API std::string LanguageModuleFileName(const std::string& baseName,
                                              const std::string& language);

/// Chooses the text module: the module "<base><language>.strings" in folder when the language
/// is valid and the file loads, else the built-in table. Returns true when a module was loaded.
/// A translated text whose printf conversions differ from the English text's is not used.
FERLIX_API bool LoadLanguageModule(const std::string& folder, const std::string& language);

/// Goes back to the built-in table (the library's unload step).
FERLIX_API void UnloadLanguageModule();

/// The library's load step: reads the language from the registry and loads its module from the
/// folder of the library file. Runs once at load; callable again by tests.
FERLIX_API void AttachLanguageModule();
/// The same with the folder given (the library's own folder in AttachLanguageModule).
FERLIX_API void AttachLanguageModuleFrom(const std::string& folder);

/// The conversion specifications of a printf format ("%ld", "%s"; "%%" excluded), in order.
FERLIX_API std::string PrintfConversions(const std::string& format);

}  // namespace ferlix
