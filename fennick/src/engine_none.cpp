// The format manager's calls while the engine offers no manager: each answers "not supported".
#include "engine.h"

namespace fennick::engine {

// Nothing is written to the handle, so the caller's variable keeps its value, as after a failed
// open in the manager's version.
iFmtCode OpenFormatFile(const char*, const char*, uint32_t*) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode OpenFormatFile(const unsigned char*, int32_t, uint32_t*) {
    return FMT_NOT_SUPPORTED;
}
// No open succeeds here, so no handle can name an open file. The calls that take a file handle
// therefore answer as for an unknown handle, not FMT_NOT_SUPPORTED.
iFmtCode CloseFormatFile(uint32_t) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode FormatFileName(uint32_t, std::string*) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode FormatList(uint32_t, std::unique_ptr<fmtStringVector>*) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode FormatListForType(uint32_t, const char*, std::unique_ptr<fmtStringVector>*) {
    return FMT_FORMAT_NOT_FOUND;
}
// The out pointer is not touched, so a caller must go by the result code before using it.
iFmtCode CreateFormatSpec(uint32_t, int32_t, bool, std::unique_ptr<fmtSpec>*) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode CreateFormatSpec(uint32_t, const char*, std::unique_ptr<fmtSpec>*) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode SetFileSeparator(uint32_t, char) {
    return FMT_FORMAT_NOT_FOUND;
}
iFmtCode GetFileSeparator(uint32_t, char*) {
    return FMT_FORMAT_NOT_FOUND;
}
// Neither the scope nor the two path buffers are written, whereas the manager's version stores a
// scope even on failure.
iFmtCode GetFilesByProgramId(const unsigned char*, int32_t*, char*, char*, std::size_t) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode CreateBuiltinSpec(iFmtType, int32_t, fmtSpec*, const char*, std::unique_ptr<fmtSpec>*) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode CreateStructuredSpecByName(const char*, const char*, iFmtType, std::unique_ptr<fmtSpec>*) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode CreateStructuredSpecByIndex(const char*, int16_t, iFmtType, bool,
                                     std::unique_ptr<fmtSpec>*) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode CreateDefaultSpec(int32_t, bool, int32_t, std::unique_ptr<fmtSpec>*) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode GetBestFormat(const char*, const unsigned char*, ProgramIdMode*,
                       std::unique_ptr<fmtSpec>*) {
    return FMT_NOT_SUPPORTED;
}
// All bits set, which reads as -1 in a signed 32-bit integer and differs from 0, the handle that
// names no file.
uint32_t GetStandardFileHandle() {
    return 0xFFFFFFFFu;
}
iFmtCode SetDefaultSeparatorAll(char) {
    return FMT_NOT_SUPPORTED;
}
// Fixed, since SetDefaultSeparatorAll refuses every change.
char GetDefaultSeparatorAll() {
    return '\t';
}
void SetCatalogDirectory(const char*) {}
std::string GetCatalogDirectory() {
    return {};
}
// Has no result code to refuse with, so the value is dropped and GetAutoFormatStd goes on
// answering true.
void SetAutoFormatStd(bool) {}
bool GetAutoFormatStd() {
    return true;
}
iFmtCode SetFallbackFormat(iFmtType) {
    return FMT_NOT_SUPPORTED;
}
iFmtType GetFallbackFormat() {
    return FMT_NONE;
}
// Hands the kind back unchanged, so FMT_NONE from GetFallbackFormat stays FMT_NONE.
iFmtType FallbackBuiltinKind(iFmtType fallback) {
    return fallback;
}
iFmtCode SetFloatPrecision(int32_t) {
    return FMT_NOT_SUPPORTED;
}
int32_t GetFloatPrecision() {
    return 6;
}
iFmtCode SetFormatLocale(int32_t) {
    return FMT_NOT_SUPPORTED;
}
int32_t GetFormatLocale() {
    return 0;
}
iFmtCode SetPreferenceString(const char*) {
    return FMT_NOT_SUPPORTED;
}
std::string GetPreferenceString() {
    return {};
}
// Clears both texts so that a caller reusing its strings does not take old contents for current
// settings.
void CurrentLocaleSettings(std::string* name, std::string* units) {
    name->clear();
    units->clear();
}
// *added is set even though the call fails, so the caller never believes it has a set to remove
// later.
iFmtCode UseLocaleSettingsWithUnits(const std::string&, const std::string&, bool* added) {
    *added = false;
    return FMT_NOT_SUPPORTED;
}
iFmtCode RemoveOwnLocaleSettings(const std::string&) {
    return FMT_NOT_SUPPORTED;
}
iFmtCode MakeLocaleSettingsCurrent(const std::string&) {
    return FMT_NOT_SUPPORTED;
}

}  // namespace fennick::engine

namespace fennick::engine {

// Answers the same for every spec without looking at the out pointer, which the manager's version
// tests.
iFmtCode CreateFieldSpec(const fmtSpec&, const char*, std::unique_ptr<fmtSpec>*) {
    return FMT_FIELD_NOT_FOUND;
}

}  // namespace fennick::engine
