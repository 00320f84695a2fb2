// The calls of the format manager and its format files that the plain functions make, by handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_type.h"

namespace fennick::engine {

// Format files.
iFmtCode OpenFormatFile(const char* formatPath, const char* typePath, uint32_t* file);
iFmtCode OpenFormatFile(const unsigned char* programId, int32_t scope, uint32_t* file);
iFmtCode CloseFormatFile(uint32_t file);
/// 1 for a handle that is not open (also for the file-level calls below).
iFmtCode FormatFileName(uint32_t file, std::string* path);
iFmtCode FormatList(uint32_t file, std::unique_ptr<fmtStringVector>* out);
iFmtCode FormatListForType(uint32_t file, const char* typeName,
                           std::unique_ptr<fmtStringVector>* out);
iFmtCode CreateFormatSpec(uint32_t file, int32_t typeIndex, bool isNvt,
                          std::unique_ptr<fmtSpec>* out);
iFmtCode CreateFormatSpec(uint32_t file, const char* name, std::unique_ptr<fmtSpec>* out);
iFmtCode SetFileSeparator(uint32_t file, char separator);
iFmtCode GetFileSeparator(uint32_t file, char* separator);
iFmtCode GetFilesByProgramId(const unsigned char* programId, int32_t* scope, char* typePath,
                             char* formatPath, std::size_t capacity);

// Specs the manager makes.
iFmtCode CreateBuiltinSpec(iFmtType kind, int32_t size, fmtSpec* parent, const char* field,
                           std::unique_ptr<fmtSpec>* out);
iFmtCode CreateStructuredSpecByName(const char* typePath, const char* typeName, iFmtType kind,
                                    std::unique_ptr<fmtSpec>* out);
iFmtCode CreateStructuredSpecByIndex(const char* typePath, int16_t typeIndex, iFmtType kind,
                                     bool isNvt, std::unique_ptr<fmtSpec>* out);
iFmtCode CreateDefaultSpec(int32_t typeIndex, bool isNvt, int32_t size,
                           std::unique_ptr<fmtSpec>* out);
iFmtCode GetBestFormat(const char* name, const unsigned char* programId, ProgramIdMode* scope,
                       std::unique_ptr<fmtSpec>* out);
uint32_t GetStandardFileHandle();

// Defaults and options.
iFmtCode SetDefaultSeparatorAll(char separator);
char GetDefaultSeparatorAll();
void SetCatalogDirectory(const char* directory);
std::string GetCatalogDirectory();
void SetAutoFormatStd(bool on);
bool GetAutoFormatStd();
iFmtCode SetFallbackFormat(iFmtType kind);
iFmtType GetFallbackFormat();
/// The built-in kind that a default spec of this fallback has.
iFmtType FallbackBuiltinKind(iFmtType fallback);
iFmtCode SetFloatPrecision(int32_t precision);
int32_t GetFloatPrecision();

// Locale settings.
iFmtCode SetFormatLocale(int32_t locale);
int32_t GetFormatLocale();
iFmtCode SetPreferenceString(const char* text);
std::string GetPreferenceString();
/// The name and measurement units of the current settings set.
void CurrentLocaleSettings(std::string* name, std::string* measurementUnits);
/// Makes a writable set of that name with those measurement units current: a copy of the
/// current set, or the set of that name when one exists. *added tells whether a set was added
/// (and stays). While specs exist no set can become current: nothing stays and the answer is 0.
iFmtCode UseLocaleSettingsWithUnits(const std::string& name, const std::string& measurementUnits,
                                    bool* added);
/// Removes a set that UseLocaleSettingsWithUnits added, read-only or not.
iFmtCode RemoveOwnLocaleSettings(const std::string& name);
/// 1 when no set has that name.
iFmtCode MakeLocaleSettingsCurrent(const std::string& name);

}  // namespace fennick::engine

namespace fennick::engine {

/// The format spec of one field of a TEXT spec; 8 when it has no such field (or is no TEXT).
iFmtCode CreateFieldSpec(const fmtSpec& spec, const char* fieldName, std::unique_ptr<fmtSpec>* out);

}  // namespace fennick::engine
