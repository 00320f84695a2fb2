// The format manager's calls by handle, over the engine's global manager and its files.
#include <cstring>

#include "engine.h"
#include "ferlix/fmt_file.h"
#include "ferlix/fmt_manager.h"

namespace fennick::engine {

namespace {

/// Holds the manager's recursive lock for the calls that reach into what it guards.
class ManagerLocked {
public:
    // Taking the lock in the constructor and releasing it in the destructor means every return
    // path of a calling function gives it back, early error returns included.
    ManagerLocked() { GlobalFormatManager.Lock(); }
    ~ManagerLocked() { GlobalFormatManager.UnLock(); }
    // Copying is barred because a copy's destructor would call UnLock a second time for a single
    // Lock.
    ManagerLocked(const ManagerLocked&) = delete;
    ManagerLocked& operator=(const ManagerLocked&) = delete;
};

}  // namespace

// The handle lands in a local first and *file is written only on FMT_OK, so after a failure *file
// still holds what the caller put there. A null file is accepted: the open goes ahead and only its
// result code comes back.
iFmtCode OpenFormatFile(const char* formatPath, const char* typePath, uint32_t* file) {
    unsigned handle = 0;
    iFmtCode rc = GlobalFormatManager.OpenFormatFile(formatPath, typePath, &handle);
    if (rc == FMT_OK && file != nullptr) {
        *file = handle;
    }
    return rc;
}

iFmtCode OpenFormatFile(const unsigned char* programId, int32_t scope, uint32_t* file) {
    unsigned handle = 0;
    iFmtCode rc = GlobalFormatManager.OpenFormatFile(programId, scope, &handle);
    if (rc == FMT_OK && file != nullptr) {
        *file = handle;
    }
    return rc;
}

iFmtCode CloseFormatFile(uint32_t file) {
    return GlobalFormatManager.CloseFormatFile(file);
}

// The lock spans both the lookup of f and the copying of its name. The caller gets its own string,
// so nothing it holds afterwards depends on the file staying open.
iFmtCode FormatFileName(uint32_t file, std::string* path) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    if (rc == FMT_OK) {
        *path = f->GetFormatFileName();
    }
    return rc;
}

iFmtCode FormatList(uint32_t file, std::unique_ptr<fmtStringVector>* out) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    // f is still null when the lookup fails, so the result code has to be tested before f is used.
    // The lookup's code is then the answer and out is left alone.
    return rc != FMT_OK ? rc : f->GetFormatList(out);
}

iFmtCode FormatListForType(uint32_t file, const char* typeName,
                           std::unique_ptr<fmtStringVector>* out) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    return rc != FMT_OK ? rc : f->GetFormatListForType(typeName, out);
}

// Looks up the file and builds the spec under one lock, so no other holder of the lock can act
// between the two steps. The overload by name works the same way.
iFmtCode CreateFormatSpec(uint32_t file, int32_t typeIndex, bool isNvt,
                          std::unique_ptr<fmtSpec>* out) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    return rc != FMT_OK ? rc : f->CreateFormatSpec(typeIndex, isNvt, out);
}

iFmtCode CreateFormatSpec(uint32_t file, const char* name, std::unique_ptr<fmtSpec>* out) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    return rc != FMT_OK ? rc : f->CreateFormatSpec(name, out);
}

iFmtCode SetFileSeparator(uint32_t file, char separator) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    if (rc == FMT_OK) {
        // The cast fixes the sign of the byte whatever plain char is on the platform: byte 0xA7 is
        // passed as -89 on both kinds. GetFileSeparator casts back to char, which restores the
        // same byte.
        f->SetDefaultSeparator(static_cast<signed char>(separator));
    }
    return rc;
}

iFmtCode GetFileSeparator(uint32_t file, char* separator) {
    ManagerLocked lock;
    fmtFile* f = nullptr;
    iFmtCode rc = GlobalFormatManager.GetFormatFile(file, &f);
    if (rc == FMT_OK) {
        *separator = static_cast<char>(f->GetDefaultSeparator());
    }
    return rc;
}

// One capacity is passed for both path buffers, so each of them that is given must hold that many
// bytes. The scope goes through a local int and is copied out even when the call fails; it is 0 if
// the manager did not set it.
iFmtCode GetFilesByProgramId(const unsigned char* programId, int32_t* scope, char* typePath,
                             char* formatPath, std::size_t capacity) {
    int s = 0;
    iFmtCode rc = GlobalFormatManager.GetFilesByProgramId(programId, &s, typePath, capacity,
                                                          formatPath, capacity);
    if (scope != nullptr) {
        *scope = s;
    }
    return rc;
}

iFmtCode CreateBuiltinSpec(iFmtType kind, int32_t size, fmtSpec* parent, const char* field,
                           std::unique_ptr<fmtSpec>* out) {
    return GlobalFormatManager.CreateBuiltinSpec(kind, out, size, parent, field);
}

iFmtCode CreateStructuredSpecByName(const char* typePath, const char* typeName, iFmtType kind,
                                    std::unique_ptr<fmtSpec>* out) {
    return GlobalFormatManager.CreateStructuredSpecByName(typePath, typeName, kind, out);
}

iFmtCode CreateStructuredSpecByIndex(const char* typePath, int16_t typeIndex, iFmtType kind,
                                     bool isNvt, std::unique_ptr<fmtSpec>* out) {
    return GlobalFormatManager.CreateStructuredSpecByIndex(typePath, typeIndex, kind, isNvt, out);
}

iFmtCode CreateDefaultSpec(int32_t typeIndex, bool isNvt, int32_t size,
                           std::unique_ptr<fmtSpec>* out) {
    return GlobalFormatManager.CreateDefaultSpec(typeIndex, isNvt, size, out);
}

iFmtCode GetBestFormat(const char* name, const unsigned char* programId, ProgramIdMode* scope,
                       std::unique_ptr<fmtSpec>* out) {
    // scope is dereferenced here without a test, so it must not be null, unlike the scope of
    // GetFilesByProgramId.
    return GlobalFormatManager.GetBestFormat(name, programId, *scope, 0, nullptr, out);
}

uint32_t GetStandardFileHandle() {
    return GlobalFormatManager.GetStandardFileHandle();
}

iFmtCode SetDefaultSeparatorAll(char separator) {
    return GlobalFormatManager.SetDefaultSeparatorAll(separator);
}

char GetDefaultSeparatorAll() {
    return GlobalFormatManager.GetDefaultSeparatorAll();
}

void SetCatalogDirectory(const char* directory) {
    GlobalFormatManager.SetCatalogDirectory(directory);
}

std::string GetCatalogDirectory() {
    return GlobalFormatManager.GetCatalogDirectory();
}

void SetAutoFormatStd(bool on) {
    GlobalFormatManager.SetAutoFormatStd(on);
}

bool GetAutoFormatStd() {
    return GlobalFormatManager.GetAutoFormatStd();
}

iFmtCode SetFallbackFormat(iFmtType kind) {
    return GlobalFormatManager.SetFallbackFormat(kind);
}

iFmtType GetFallbackFormat() {
    return GlobalFormatManager.GetFallbackFormat();
}

iFmtType FallbackBuiltinKind(iFmtType fallback) {
    // Asked of the class rather than of the global object, so the answer depends on the argument
    // and not on the fallback currently set.
    return fmtManager::FallbackBuiltinKind(fallback);
}

iFmtCode SetFloatPrecision(int32_t precision) {
    return GlobalFormatManager.SetFloatPrecision(precision);
}

int32_t GetFloatPrecision() {
    return GlobalFormatManager.GetFloatPrecision();
}

// The settings are reached through the manager and changed in place, so the lock is held until
// SetFormatLocale has returned.
iFmtCode SetFormatLocale(int32_t locale) {
    ManagerLocked lock;
    return GlobalFormatManager.GetLocaleSettings().SetFormatLocale(static_cast<fmtLocales>(locale));
}

int32_t GetFormatLocale() {
    ManagerLocked lock;
    return GlobalFormatManager.GetLocaleSettings().GetFormatLocale();
}

iFmtCode SetPreferenceString(const char* text) {
    return GlobalFormatManager.SetPreferenceString(text);
}

std::string GetPreferenceString() {
    return GlobalFormatManager.GetPreferenceString();
}

// The iterator refers to an entry inside the manager's own list of sets, so both texts are copied
// out before the lock is released. Neither pointer may be null.
void CurrentLocaleSettings(std::string* name, std::string* measurementUnits) {
    ManagerLocked lock;
    fmtLocaleSettingsIt it = GlobalFormatManager.GetCurrentLocaleSettings();
    *name = it->GetName();
    *measurementUnits = it->GetMeasurementUnits();
}

// Adds or finds the set, makes it writable, gives it the units and then makes it current. If a
// later step does not succeed, a set added here is taken out again, while one that existed before
// stays in the list.
iFmtCode UseLocaleSettingsWithUnits(const std::string& name, const std::string& measurementUnits,
                                    bool* added) {
    ManagerLocked lock;
    *added = false;
    fmtLocaleSettingsIt it;
    iFmtCode rc = GlobalFormatManager.AddLocaleSettings(name, it);
    // Remembered now because rc is reused by the steps below, and only a set added by this call
    // may be removed or reported as added.
    const bool made = rc == FMT_OK;
    // FMT_ALREADY_EXISTS is not an error: the work goes on with the existing set through the
    // iterator. After any other code the iterator must not be used, hence the return.
    if (rc != FMT_OK && rc != FMT_ALREADY_EXISTS) {
        return rc;
    }
    // Must come before the units are set, since the set may be read-only, whether it was just
    // added or was there already.
    it->SetReadOnly(false);
    rc = it->SetMeasurementUnits(measurementUnits);
    if (rc == FMT_OK) {
        rc = GlobalFormatManager.SetCurrentLocaleSettings(it);
    }
    // Three outcomes: read-only turns into FMT_OK with *added still false, success returns at once
    // with *added equal to made, and any other code falls through unchanged to the removal below.
    if (rc == FMT_SETTINGS_READ_ONLY) {
        // Specs exist, so the current set is fixed: a set that cannot be used is not kept.
        rc = FMT_OK;
    } else if (rc == FMT_OK) {
        *added = made;
        return rc;
    }
    // RemoveOwnLocaleSettings takes the manager's lock again while it is held here, which works
    // only because that lock is recursive. Its result is not stored, so rc still tells how the
    // steps above ended.
    if (made) {
        RemoveOwnLocaleSettings(name);
    }
    return rc;
}

iFmtCode RemoveOwnLocaleSettings(const std::string& name) {
    ManagerLocked lock;
    fmtLocaleSettingsIt it;
    // The iterator is valid only after FMT_OK, so an unknown name returns before the read-only
    // flag is touched.
    iFmtCode rc = GlobalFormatManager.GetLocaleSettings(name, it);
    if (rc != FMT_OK) {
        return rc;
    }
    // Made read-only with every other set once specs exist; it is still ours to take away.
    it->SetReadOnly(false);
    return GlobalFormatManager.RemoveLocaleSettings(name);
}

// Leaves the set's read-only flag and units as they are. Unlike UseLocaleSettingsWithUnits, it
// hands a FMT_SETTINGS_READ_ONLY answer on to the caller.
iFmtCode MakeLocaleSettingsCurrent(const std::string& name) {
    ManagerLocked lock;
    fmtLocaleSettingsIt it;
    iFmtCode rc = GlobalFormatManager.GetLocaleSettings(name, it);
    return rc != FMT_OK ? rc : GlobalFormatManager.SetCurrentLocaleSettings(it);
}

}  // namespace fennick::engine

namespace fennick::engine {

iFmtCode CreateFieldSpec(const fmtSpec& spec, const char* fieldName,
                         std::unique_ptr<fmtSpec>* out) {
    // The cast gives null for a spec that is not a fmtSpecText, and *out is then not assigned. The
    // return tests *out itself, so callers must pass it in empty for FMT_FIELD_NOT_FOUND to come
    // back in that case.
    const auto* text = dynamic_cast<const fmtSpecText*>(&spec);
    if (text != nullptr) {
        *out = text->CreateFieldSpec(fieldName);
    }
    return *out ? FMT_OK : FMT_FIELD_NOT_FOUND;
}

}  // namespace fennick::engine
