// The library's plain functions, its ordinal table and its load and unload steps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine.h"
#include "fennick/fennick.h"
#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_trace.h"
#include "library.h"

namespace fennick {

namespace {

// Owned by the load and unload steps alone: a static object with a destructor of its own would
// be torn down a second time, in an order the loader does not promise.
Library* theLibrary = nullptr;

// Runs as the loader brings the library in, so the state normally exists before an exported call
// asks for it. The catch keeps an exception from reaching the loader, which has no handler for it,
// and leaves theLibrary null.
__attribute__((constructor)) void FennickAttach() {
    try {
        theLibrary = new Library();
    } catch (...) {
        // Without memory at load the first call makes the state.
    }
}

// Runs before the engine's own unload, so every spec is deleted while its code is loaded.
__attribute__((destructor)) void FennickDetach() {
    // When the load step failed and no call made the state, this pointer is null and the delete
    // does nothing.
    delete theLibrary;
    // Null again after the delete, so that a late call in the unload finds no dangling pointer and
    // TheLibrary() would make a new state instead.
    theLibrary = nullptr;
}

}  // namespace

// Hands out the single shared state and makes it on demand when the load step could not. The
// allocation can throw, so exported functions reach this only from inside a guarded body.
Library& TheLibrary() {
    if (theLibrary == nullptr) {
        theLibrary = new Library();
    }
    return *theLibrary;
}

// Replaces the whole state, spec tables and remembered native units included. The new Library is
// built before the old one is touched: if its construction throws, the old state stays in place
// and usable.
void ResetLibrary() {
    auto fresh = std::make_unique<Library>();
    delete theLibrary;
    theLibrary = fresh.release();
}

}  // namespace fennick

namespace {

using fennick::TheLibrary;

/// Runs an exported body so that no exception leaves the library.
template <typename Body>
int32_t Guarded(int32_t onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Callers such as FmtGetBuiltInSpec pass 0 because their result is a handle or a plain
        // value, not a code. FMT_NO_RESOURCES would look like a valid handle there, so running out
        // of memory also reads as 0.
        return onFailure == 0 ? 0 : FMT_NO_RESOURCES;
    } catch (...) {
        return onFailure;
    }
}

// The counterpart of Guarded for exports without a result. It has to swallow everything, because
// an exception that crossed a noexcept function would end the process.
template <typename Body>
void GuardedVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        // Nothing to report through a function without a result.
    }
}

/// Copies a text with its NUL into a buffer of the capacity given; 12 and the empty text when
/// it does not fit. A null buffer is skipped.
int32_t CopyText(const std::string& text, char* buffer, std::size_t capacity) {
    // Success rather than an error, so a caller that wants only the other results of an export can
    // pass null for the text, as with the name of FmtGetNextSpecName.
    if (buffer == nullptr) {
        return FMT_OK;
    }
    // The NUL counts against the capacity: with a capacity of 256 a text of 255 characters fits
    // and one of 256 does not. A text is never cut short, it is either copied whole or refused.
    if (text.size() + 1 > capacity) {
        // A capacity of 0 leaves no room even for the NUL, so the buffer is then not written at
        // all.
        if (capacity > 0) {
            buffer[0] = '\0';
        }
        return FMT_STRING_EXCEEDS;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return FMT_OK;
}

/// Names into slots of FMT_LIST_SLOT bytes, as many as *count says the buffer holds; *count
/// becomes the number of names.
void CopyList(const fmtStringVector& names, char* list, int32_t* count) {
    // A null list or a count of zero or less gives no slots, so nothing is copied and only the
    // number of names is reported. A caller can use that to ask for the size first and allocate
    // count * FMT_LIST_SLOT bytes for a second call.
    std::size_t slots = list != nullptr && *count > 0 ? static_cast<std::size_t>(*count) : 0;
    // With room for 3 and 5 names, 3 are copied and *count becomes 5, so a count larger than the
    // one passed in tells the caller that the list was cut.
    std::size_t n = std::min(slots, names.size());
    for (std::size_t i = 0; i < n; ++i) {
        char* slot = list + FMT_LIST_SLOT * i;
        // strncpy pads a short name with NULs to the end of the slot, but writes no NUL when the
        // name fills the slot. The next line ends the text in that case, at the cost of the name's
        // last character.
        std::strncpy(slot, names[i].c_str(), FMT_LIST_SLOT);
        slot[FMT_LIST_SLOT - 1] = '\0';
    }
    *count = static_cast<int32_t>(names.size());
}

// The spec stays owned by the table: the pointer is only good until the spec is deleted or the
// state is reset, and must not be kept beyond the call. Null when the file and handle name no
// spec.
fmtSpec* Find(uint32_t file, int32_t spec) {
    return TheLibrary().tables.FindSpec(file, spec);
}

/// Runs an exported body on the format spec of a handle; a handle that names none answers missing.
template <typename Body>
int32_t GuardedSpec(uint32_t file, int32_t spec, int32_t missing, Body&& body) noexcept {
    // The lookup runs inside the guard too, since it may have to make the state first. The missing
    // code differs by export: FmtGetFieldName answers FMT_FIELD_NOT_FOUND, the other users
    // FMT_SPEC_NOT_FOUND.
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        fmtSpec* s = Find(file, spec);
        return s == nullptr ? missing : body(*s);
    });
}

// A file closed for good keeps its table only while specs are in it.
void DropTableIfClosed(uint32_t file) {
    // Most deletions leave specs behind: only a table left empty asks whether its file is open.
    if (!TheLibrary().tables.HasEmptyTable(file)) {
        return;
    }
    std::string path;
    // The engine is asked for the path only to learn whether the handle still names an open file;
    // the text is thrown away. A failure means it does not, and the empty table can go.
    if (fennick::engine::FormatFileName(file, &path) != FMT_OK) {
        TheLibrary().tables.DropIfEmpty(file);
    }
}

/// Clears an out spec handle before a creation, so a failure never leaves a handle the caller
/// held before (possibly of a spec of another kind) where it looks for the new one.
void ClearHandle(int32_t* handle) {
    // A null handle passes without complaint here; Add refuses it later, once a spec has been
    // made.
    if (handle != nullptr) {
        *handle = 0;
    }
}

/// Keeps a new format handle's object in its file's table; with nowhere to write the handle it
/// is dropped (34), since nobody could ever name it to delete it.
int32_t Add(uint32_t file, std::unique_ptr<fmtSpec> spec, int32_t* handle) {
    // The unique_ptr parameter deletes the spec on this return, so the refusal leaks nothing.
    if (handle == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    // From here the table owns the spec and the caller holds a number that is valid only together
    // with this file. Deleting it must name the same file.
    return TheLibrary().tables.AddSpec(file, handle, std::move(spec));
}

// The precision is set on the spec held in the table and not on the request, so the effect is not
// confined to the call that brought the options.
void ApplyOptions(fmtSpec& spec, const FmtFormatOptions* options) {
    if (options == nullptr) {
        return;
    }
    int32_t p = options->precision;
    // Accepted are -1 and 0 to 17. Any other value, such as 18 or -2, is passed over without an
    // error and the spec keeps the precision it had.
    if (p == -1 || (p >= 0 && p <= 17)) {
        spec.SetPrecision(p);
    }
}

/// A request for each thread, reused so that a value costs no allocation, and the thread's last
/// spec lookup; a nested call (from a trace callback) gets a request of its own.
class RequestLease {
public:
    // The first lease on a thread takes the slot's own request and marks it busy. A lease taken
    // while that one is alive sees the mark and must not touch the request, which still holds the
    // outer call's pointers and text.
    RequestLease() : slot_(TheSlot()) {
        if (!slot_->busy) {
            slot_->busy = true;
            request_ = &slot_->request;
        } else {
            // Only the request is separate for a nested call; slot_ stays set, because Find still
            // uses the thread's lookup.
            local_ = std::make_unique<fmtDataCtrl>();
            request_ = local_.get();
        }
    }
    ~RequestLease() {
        // An empty local_ means this lease took the slot's request. A nested lease must skip this
        // block, or it would wipe the outer call's text and mark the slot free while the outer
        // call is still using it.
        if (!local_) {
            // Drops this call's text so that the next lease does not start with it. Clearing a
            // std::string leaves its storage in place in the usual libraries, which is what the
            // reuse is for.
            slot_->request.FormatStringData().clear();
            slot_->busy = false;
        }
    }
    // A copied lease would run the release twice, the first time while the other copy still works
    // with the request.
    RequestLease(const RequestLease&) = delete;
    RequestLease& operator=(const RequestLease&) = delete;
    fmtDataCtrl& operator*() { return *request_; }
    /// The spec of a handle, as Find, remembered for the thread's next call.
    fmtSpec* Find(uint32_t file, int32_t spec) {
        // The lookup lives in the slot, not in the request, so it outlasts the lease and carries
        // over to the thread's next call.
        return TheLibrary().tables.FindSpec(file, spec, slot_->lookup);
    }

private:
    struct Slot {
        fmtDataCtrl request;
        // True from the taking of the slot's request until that lease ends, also when the body
        // throws, since the destructor resets it.
        bool busy = false;
        fennick::SpecLookup lookup;
    };
    /// Owns the thread's slot; made on the thread's first call.
    struct Owner {
        // Made together with the owner, so an owner that exists always has a slot.
        std::unique_ptr<Slot> slot = std::make_unique<Slot>();
        // The body of a destructor runs before the members are destroyed, so current is already
        // null when the slot's memory goes at thread exit.
        ~Owner() { current = nullptr; }
    };

    // A plain pointer needs no guard nor destructor check: a call reads the thread's storage
    // once. The owner is reached only to make the slot.
    static Slot* TheSlot() {
        Slot* s = current;
        return s != nullptr ? s : MakeSlot();
    }
    static Slot* MakeSlot() {
        // Constructed the first time each thread comes through here and destroyed when that thread
        // ends, which frees the slot.
        static thread_local Owner owner;
        // Reached only once the owner is complete. If making the slot throws, current stays null
        // and the thread's next call tries again.
        current = owner.slot.get();
        return current;
    }
    // Initial-exec: eight bytes of the static TLS room, read without a call.
    [[gnu::tls_model("initial-exec")]] static constinit thread_local Slot* current;

    Slot* slot_;
    // Null for the lease that holds the slot's request; set for a nested one. The destructor uses
    // exactly this to tell the two apart.
    std::unique_ptr<fmtDataCtrl> local_;
    // Points at the slot's request or at *local_ and owns neither.
    fmtDataCtrl* request_ = nullptr;
};

// constinit makes the compiler refuse an initial value that would need code to run. Without that
// promise each access from elsewhere might have to go through an initialization check, which the
// plain pointer is there to avoid.
[[gnu::tls_model(
    "initial-exec")]] constinit thread_local RequestLease::Slot* RequestLease::current = nullptr;

/// Copies bytes or a text into the buffer the slot names, allocating one of at least 255 bytes
/// when the slot holds none.
int32_t StoreIntoSlot(void* slot, const void* data, std::size_t size) {
    // The slot is the address of the caller's char pointer, not the buffer itself, so that a new
    // buffer can be handed back through it. A pointer that is not null names the caller's own
    // buffer, which must have room for size bytes.
    char*& target = *static_cast<char**>(slot);
    if (target == nullptr) {
        // A text of 10 characters asks for 11 bytes and gets 255; 300 bytes get 300. The memory
        // comes from malloc because the caller gives it back through FmtFree, which calls free.
        target = static_cast<char*>(std::malloc(std::max<std::size_t>(size, 255)));
        if (target == nullptr) {
            return FMT_NO_RESOURCES;
        }
    }
    // An empty byte array may have no storage, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (size > 0) {
        std::memcpy(target, data, size);
    }
    return FMT_OK;
}

// The common body of FmtUnFormat and FmtUnFormat2, which differ only in validate. It checks the
// handle before the value, so an unknown spec is reported even when value is null as well.
int32_t UnFormatWith(uint32_t file, int32_t handle, void* value, unsigned char* raw,
                     int32_t rawLength, const FmtFormatOptions* options, bool validate) {
    // Has to outlive every use of the request below. Its destructor gives the slot back on each
    // return and when UnFormat throws.
    RequestLease lease;
    fmtSpec* spec = lease.Find(file, handle);
    if (spec == nullptr) {
        return FMT_SPEC_NOT_FOUND;
    }
    if (value == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ApplyOptions(*spec, options);
    fmtDataCtrl& request = *lease;
    // Init, with the caller's raw length in place of the type size it would read.
    request.InitFor(spec->GetFormatType(), rawLength, validate);
    request.SetRawDataP(raw);
    if (request.GetFormatType() == FMT_BINARY) {
        // What value points at depends on the kind of the spec. For FMT_BINARY it is the address
        // of a byte pointer, the same shape FmtFormat fills in for that kind.
        request.SetUnFormatByteDataP(*static_cast<unsigned char**>(value));
    } else if (request.isStringType()) {
        // For a text kind value is the address of a text pointer, so there are two pointers to
        // check: value itself above and the text it names here.
        const char* text = *static_cast<const char**>(value);
        if (text == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        request.SetUnFormatStringP(text);
    } else {
        // For the remaining kinds the whole fmtData is copied whatever the size of the type, so
        // the caller must pass a complete fmtData even for a one-byte number.
        std::memcpy(request.GetFormatDataP(), value, sizeof(fmtData));
    }
    return spec->UnFormat(request);
}

// The property number decides what value must point at: an int32_t, a double, an array for the
// scale and range, or a text buffer of FMT_MAX_PROPERTY_TEXT bytes. Nothing here can check that,
// so a wrong pairing writes over the caller's memory. Value must not be null; the export checks
// it.
int32_t GetProperty(const fmtSpec& spec, int32_t property, void* value) {
    auto asInt = [value](int32_t v) {
        *static_cast<int32_t*>(value) = v;
        return FMT_OK;
    };
    auto asDouble = [value](double v) {
        *static_cast<double*>(value) = v;
        return FMT_OK;
    };
    // The only one of the three helpers that can fail: a text that does not fit gives
    // FMT_STRING_EXCEEDS and an empty buffer.
    auto asText = [value](const std::string& v) {
        return CopyText(v, static_cast<char*>(value), FMT_MAX_PROPERTY_TEXT);
    };
    switch (property) {
        case 0:
            return asText(spec.GetFormatName().str());
        case 1:
            return asInt(spec.GetFormatType());
        case 2:
            return asInt(spec.GetTypeIndex());
        case 3:
            return asInt(spec.GetTypeSize());
        case 4:
            return asInt(spec.GetBaseType());
        case 5:
            // Writes int16_t elements, where the range below writes int32_t ones. The caller's
            // array must have room for all that the spec stores.
            spec.GetScale(static_cast<int16_t*>(value));
            return FMT_OK;
        case 6:
            spec.GetRange(static_cast<int32_t*>(value));
            return FMT_OK;
        case 7:
            return asInt(spec.GetOffset());
        case 8:
            return asInt(spec.GetArrayBound());
        case 9:
            return asText(spec.GetFieldName());
        case 12:
            return asText(spec.GetErrorInfo());
        case 13:
            return asDouble(spec.GetFlMin());
        case 14:
            return asDouble(spec.GetFlMax());
        case 15:
            return asDouble(spec.GetAdder());
        case 16:
            return asDouble(spec.GetMultiplier());
        case 17:
            return asInt(spec.GetUnitMode());
        case 18:
            return asInt(spec.GetUnitIndex());
        case 19:
            return asText(spec.GetUnitString());
        case 20:
            return asInt(spec.isDefault() ? 1 : 0);
        case 21:
            return asInt(spec.GetBfSigned() ? 1 : 0);
        case 22:
            return asInt(spec.GetBfOffset());
        case 23:
            return asInt(spec.GetBfSize());
        // Also the end for the gaps in the numbering, 10 and 11.
        default:
            return FMT_NOT_SUPPORTED;
    }
}

// Takes the same numbers and value types as GetProperty, but only a part of them: the format type
// (1), for example, can be read and not set. The range checks come before the setters, so a
// refused value leaves the spec as it was.
int32_t SetProperty(fmtSpec& spec, int32_t property, const void* value) {
    auto intValue = [value] { return *static_cast<const int32_t*>(value); };
    switch (property) {
        case 0:
            spec.SetFormatName(static_cast<const char*>(value));
            return FMT_OK;
        case 2:
            spec.SetTypeIndex(intValue());
            return FMT_OK;
        case 3:
            spec.SetTypeSize(intValue());
            return FMT_OK;
        case 4:
            spec.SetBaseType(static_cast<eNVTType>(intValue()));
            return FMT_OK;
        case 5:
            // Only this setter depends on the kind of the spec; reading the scale through
            // GetProperty has no such check.
            if (spec.GetFormatType() != FMT_REAL) {
                return FMT_INVALID_BUILTIN_TYPE;
            }
            spec.SetScale(static_cast<const int16_t*>(value));
            return FMT_OK;
        case 6:
            spec.SetRange(static_cast<const int32_t*>(value));
            return FMT_OK;
        case 7:
            spec.SetOffset(intValue());
            return FMT_OK;
        case 13:
            spec.SetFlMin(*static_cast<const double*>(value));
            return FMT_OK;
        case 14:
            spec.SetFlMax(*static_cast<const double*>(value));
            return FMT_OK;
        case 21:
            spec.SetBfSigned(intValue() != 0);
            return FMT_OK;
        case 22:
            // A bit position within one byte, so 0 to 7. The size in case 23 goes from 0 to 8,
            // since a field may take up the whole byte.
            if (intValue() < 0 || intValue() > 7) {
                return FMT_INVALID_BITFIELD_OFFSET;
            }
            spec.SetBfOffset(intValue());
            return FMT_OK;
        case 23:
            if (intValue() < 0 || intValue() > 8) {
                return FMT_INVALID_BITFIELD_SIZE;
            }
            spec.SetBfSize(intValue());
            return FMT_OK;
        default:
            // Not the code the getter uses: an unknown or read-only number gives
            // FMT_INVALID_PROPERTY_SET here and FMT_NOT_SUPPORTED there.
            return FMT_INVALID_PROPERTY_SET;
    }
}

/// A built-in spec into the default table: from a parent of the file's type when a file is
/// given, else by size. The new handle, 0 on any failure.
int32_t BuiltInSpec(uint32_t file, int32_t kind, int16_t typeIndex, int32_t size) {
    std::unique_ptr<fmtSpec> spec;
    // Both 0 and 0xFFFFFFFF stand for no file and lead to the branch that goes by size.
    if (file != 0 && file != 0xFFFFFFFFu) {
        // Serves only as the model for the built-in spec. It never enters a table and is deleted
        // at the end of this block, on success as on failure.
        std::unique_ptr<fmtSpec> parent;
        // A success code without a spec counts as a failure too, because the parent is
        // dereferenced just below.
        if (fennick::engine::CreateFormatSpec(file, typeIndex, true, &parent) != FMT_OK ||
            !parent) {
            return 0;
        }
        // The type of the file decides the size; the size argument serves only without one.
        if (fennick::engine::CreateBuiltinSpec(static_cast<iFmtType>(kind), parent->GetTypeSize(),
                                               parent.get(), nullptr, &spec) != FMT_OK) {
            return 0;
        }
    } else if (fennick::engine::CreateBuiltinSpec(static_cast<iFmtType>(kind), size, nullptr,
                                                  nullptr, &spec) != FMT_OK) {
        return 0;
    }
    int32_t handle = 0;
    // The spec goes into the table of file 0 even when a file was given, so it is deleted through
    // FmtDeleteDefaultSpec and not with the file's handle.
    return Add(0, std::move(spec), &handle) == FMT_OK ? handle : 0;
}

// Shared by three exports: FmtGetFormatSpecByIndex and FmtGetNVTFormatSpecByIndex pass true for
// isNvt, FmtGetCPTFormatSpecByIndex passes false. The handle is cleared before the first step that
// can fail.
int32_t SpecByIndex(uint32_t file, int32_t typeIndex, bool isNvt, int32_t* out) {
    ClearHandle(out);
    std::unique_ptr<fmtSpec> spec;
    int32_t rc = fennick::engine::CreateFormatSpec(file, typeIndex, isNvt, &spec);
    return rc != FMT_OK ? rc : Add(file, std::move(spec), out);
}

// The counterpart of SpecByIndex for a type path instead of an open file. With no file to belong
// to, the spec is kept under file 0.
int32_t DefaultSpecByIndex(const char* typePath, int16_t typeIndex, int32_t* out, int32_t kind,
                           bool isNvt) {
    ClearHandle(out);
    std::unique_ptr<fmtSpec> spec;
    int32_t rc = fennick::engine::CreateStructuredSpecByIndex(
        typePath, typeIndex, static_cast<iFmtType>(kind), isNvt, &spec);
    return rc != FMT_OK ? rc : Add(0, std::move(spec), out);
}

// One step of the walk over a file's format names, used by FmtGetNextIndex and FmtGetNextSpecName.
// The tables do the stepping and get the engine's list through the lambda, so they need not know
// the engine.
int32_t NextName(uint32_t file, int32_t* position, std::string* name, int32_t* standard) {
    return TheLibrary().tables.NextFormatName(file, position, name, standard,
                                              [](uint32_t f, std::unique_ptr<fmtStringVector>* o) {
                                                  return fennick::engine::FormatList(f, o);
                                              });
}

}  // namespace

extern "C" {

FENNICK_API int32_t FmtOpenFormatFile(const char* formatPath, const char* typePath,
                                      uint32_t* file) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (file != nullptr) {
            *file = 0;  // a failed open names no file
        }
        if (formatPath == nullptr || typePath == nullptr || file == nullptr) {
            // All returns of a lambda must have the same type, and the error constants are not
            // plain int32_t values. The braces convert them, here and in the bodies below, and
            // would refuse a conversion that loses bits.
            return int32_t{FMT_INVALID_PARAMETER};
        }
        return int32_t{fennick::engine::OpenFormatFile(formatPath, typePath, file)};
    });
}

FENNICK_API int32_t FmtCloseFormatFile(uint32_t file) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        iFmtCode rc = fennick::engine::CloseFormatFile(file);
        if (rc == FMT_OK) {
            // Only after a successful close. Specs still in the table survive it and stay usable
            // by handle; the table then goes with the deletion of the last one.
            DropTableIfClosed(file);
        }
        return rc;
    });
}

FENNICK_API int32_t FmtGetFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] { return SpecByIndex(file, typeIndex, true, spec); });
}

FENNICK_API int32_t FmtGetFormatSpecByName(uint32_t file, const char* name, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(spec);
        if (name == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        std::unique_ptr<fmtSpec> made;
        int32_t rc = fennick::engine::CreateFormatSpec(file, name, &made);
        // Add runs only for a spec that was made, and the error of the creation is passed on
        // unchanged otherwise.
        return rc != FMT_OK ? rc : Add(file, std::move(made), spec);
    });
}

FENNICK_API int32_t FmtGetFieldSpec(uint32_t file, const char* fieldName, int32_t spec,
                                    int32_t* fieldSpec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(fieldSpec);
        // The parent must be in the table of the same file, where the new field spec goes as well.
        // The two are separate entries, each with a handle that has to be deleted on its own.
        fmtSpec* parent = Find(file, spec);
        if (parent == nullptr) {
            return int32_t{FMT_SPEC_NOT_FOUND};
        }
        std::unique_ptr<fmtSpec> field;
        int32_t rc = fennick::engine::CreateFieldSpec(*parent, fieldName, &field);
        return rc != FMT_OK ? rc : Add(file, std::move(field), fieldSpec);
    });
}

// Turns raw bytes into a value. For binary and text kinds value is the address of a pointer, which
// may be null to have a buffer allocated; for all others it must have room for a whole fmtData.
FENNICK_API int32_t FmtFormat(uint32_t file, int32_t handle, unsigned char* raw, void* value,
                              const FmtFormatOptions* options) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        RequestLease lease;
        fmtSpec* spec = lease.Find(file, handle);
        if (spec == nullptr) {
            return int32_t{FMT_SPEC_NOT_FOUND};
        }
        if (value == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        ApplyOptions(*spec, options);
        fmtDataCtrl& request = *lease;
        request.Init(spec, true);
        request.SetRawDataP(raw);
        // The length comes from the spec, not from the caller, so raw must hold at least as many
        // bytes as the type size.
        request.SetRawDataLength(spec->GetTypeSize());
        request.FormatStringData().clear();
        int32_t rc = spec->Format(request);
        // On failure value is left as it was and no buffer is allocated.
        if (rc != FMT_OK) {
            return rc;
        }
        if (spec->GetFormatType() == FMT_BINARY) {
            fmtByteArray& bytes = request.FormatByteData();
            return StoreIntoSlot(value, bytes.GetArray(),
                                 static_cast<std::size_t>(std::max(bytes.GetSize(), 0)));
        }
        if (request.isStringType()) {
            const std::string& text = request.FormatStringData();
            // The extra byte is the NUL, which binary data does not get.
            return StoreIntoSlot(value, text.c_str(), text.size() + 1);
        }
        std::memcpy(value, request.GetFormatDataP(), sizeof(fmtData));
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtUnFormat(uint32_t file, int32_t spec, void* value, unsigned char* raw,
                                int32_t rawLength, const FmtFormatOptions* options) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return UnFormatWith(file, spec, value, raw, rawLength, options, true); });
}

// Like FmtUnFormat but with validate off when the request is set up. The last argument is accepted
// and ignored.
FENNICK_API int32_t FmtUnFormat2(uint32_t file, int32_t spec, void* value, unsigned char* raw,
                                 int32_t rawLength, const FmtFormatOptions* options,
                                 int32_t /*unused*/) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return UnFormatWith(file, spec, value, raw, rawLength, options, false); });
}

FENNICK_API int32_t FmtGetFormatSpecProp(uint32_t file, int32_t spec, int32_t property,
                                         void* value) {
    return GuardedSpec(file, spec, FMT_SPEC_NOT_FOUND, [&](fmtSpec& s) {
        if (value == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        return GetProperty(s, property, value);
    });
}

FENNICK_API int32_t FmtSetFormatSpecProp(uint32_t file, int32_t spec, int32_t property,
                                         void* value) {
    return GuardedSpec(file, spec, FMT_SPEC_NOT_FOUND, [&](fmtSpec& s) {
        if (value == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        return SetProperty(s, property, value);
    });
}

// The second argument is ignored and not handed to the callback. A callback may call back into the
// library: a format call made from it gets its own request from RequestLease.
FENNICK_API void FmtSetTraceCallback(FmtTraceCallback callback, void* /*unused*/) {
    GuardedVoid([&] { fmtEngineTracer().SetCallback(callback); });
}

// The file only chooses the table the spec is kept in; it plays no part in making the spec.
FENNICK_API int32_t FmtCreateFormatSpec(uint32_t file, int32_t kind, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(spec);
        std::unique_ptr<fmtSpec> made;
        // No size is given: the engine's default of four bytes.
        int32_t rc = fennick::engine::CreateBuiltinSpec(static_cast<iFmtType>(kind), 4, nullptr,
                                                        nullptr, &made);
        return rc != FMT_OK ? rc : Add(file, std::move(made), spec);
    });
}

FENNICK_API int32_t FmtDeleteFormatSpec(uint32_t file, int32_t spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        iFmtCode rc = TheLibrary().tables.DeleteSpec(file, spec);
        if (rc == FMT_OK) {
            // Matters for a file closed while specs were still in its table: deleting the last of
            // them here lets the empty table go, which the close could not do.
            DropTableIfClosed(file);
        }
        return rc;
    });
}

FENNICK_API int32_t FmtGetFormatFileName(uint32_t file, char* buffer) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        std::string path;
        int32_t rc = fennick::engine::FormatFileName(file, &path);
        // The caller gives no size, so the buffer must hold FMT_MAX_PATH bytes. With a null buffer
        // the result still tells whether the file is open.
        return rc != FMT_OK ? rc : CopyText(path, buffer, FMT_MAX_PATH);
    });
}

FENNICK_API int32_t FmtGetFieldNameList(uint32_t file, int32_t spec, char* list, int32_t* count) {
    return GuardedSpec(file, spec, FMT_SPEC_NOT_FOUND, [&](fmtSpec& s) {
        if (count == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        fmtStringVector* names = nullptr;
        int32_t rc = s.GetFieldList(&names);
        // GetFieldList hands over a raw pointer. It is taken into ownership at once, before
        // anything is decided by rc, so the list is freed on every path.
        std::unique_ptr<fmtStringVector> owned(names);
        // The list is copied whenever there is one, also next to an error code, and rc is returned
        // as it came. On entry *count must hold the number of slots in list.
        if (owned) {
            CopyList(*owned, list, count);
        } else {
            *count = 0;
        }
        return rc;
    });
}

FENNICK_API int32_t FmtGetFieldName(uint32_t file, char* buffer, int32_t /*unused*/, int32_t spec) {
    return GuardedSpec(file, spec, FMT_FIELD_NOT_FOUND, [&](fmtSpec& s) {
        const std::string name = s.GetFormatName().str();
        // Cuts at the first dot: "ORDER.LINE.QTY" gives "LINE.QTY". A name without a dot belongs
        // to no field and gives an empty text with FMT_OK, not an error.
        std::size_t dot = name.find('.');
        return CopyText(dot == std::string::npos ? std::string() : name.substr(dot + 1), buffer,
                        FMT_MAX_NAME);
    });
}

FENNICK_API int32_t FmtGetBuiltInSpec(uint32_t file, int32_t kind, int16_t typeIndex,
                                      int32_t size) {
    // The result is the handle itself, so every failure, exceptions included, has to come out as
    // 0.
    return Guarded(0, [&] { return BuiltInSpec(file, kind, typeIndex, size); });
}

FENNICK_API int32_t FmtGetDefaultSpecByIndex(const char* typePath, int16_t typeIndex, int32_t* spec,
                                             int32_t kind, int32_t isNvt) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return DefaultSpecByIndex(typePath, typeIndex, spec, kind, isNvt != 0); });
}

FENNICK_API int32_t FmtGetDefaultSpecByName(const char* typePath, const char* typeName,
                                            int32_t* spec, int32_t kind) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(spec);
        std::unique_ptr<fmtSpec> made;
        int32_t rc = fennick::engine::CreateStructuredSpecByName(
            typePath, typeName, static_cast<iFmtType>(kind), &made);
        return rc != FMT_OK ? rc : Add(0, std::move(made), spec);
    });
}

FENNICK_API int32_t FmtDeleteDefaultSpec(int32_t spec) {
    // File 0 is the default table, where the specs made without an open file are kept. It belongs
    // to no file, so there is no check afterwards for a closed one as in FmtDeleteFormatSpec.
    return Guarded(FMT_UNKNOWN_ERROR, [&] { return TheLibrary().tables.DeleteSpec(0, spec); });
}

FENNICK_API int32_t FmtSetDefaultSeparator(uint32_t file, char separator) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        // File 0 means the separator for all, the same call FmtSetDefaultSeparatorAll makes.
        if (file == 0) {
            return fennick::engine::SetDefaultSeparatorAll(separator);
        }
        return fennick::engine::SetFileSeparator(file, separator);
    });
}

FENNICK_API int32_t FmtGetDefaultSeparator(uint32_t file, char* separator) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        char c = 0;
        int32_t rc = fennick::engine::GetFileSeparator(file, &c);
        // On failure the caller's separator keeps its old value.
        if (rc == FMT_OK && separator != nullptr) {
            *separator = c;
        }
        return rc;
    });
}

FENNICK_API int32_t FmtGetFormatType(uint32_t file, int32_t spec, int32_t* kind) {
    return GuardedSpec(file, spec, FMT_SPEC_NOT_FOUND, [&](fmtSpec& s) {
        // With a null kind the call still looks up the handle, so it can serve as a plain test of
        // whether the handle names a spec.
        if (kind != nullptr) {
            *kind = s.GetFormatType();
        }
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtSetCatalogDirectory(const char* directory) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        fennick::engine::SetCatalogDirectory(directory != nullptr ? directory : "");
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtGetCatalogDirectory(char* buffer) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        // The buffer must hold FMT_MAX_PATH bytes; a longer directory gives FMT_STRING_EXCEEDS and
        // an empty text.
        return CopyText(fennick::engine::GetCatalogDirectory(), buffer, FMT_MAX_PATH);
    });
}

FENNICK_API int32_t FmtVarselOpenFormatFile(const unsigned char* programId, int32_t scope,
                                            uint32_t* file) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (file != nullptr) {
            *file = 0;  // a failed open names no file
        }
        if (programId == nullptr || file == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        return int32_t{fennick::engine::OpenFormatFile(programId, scope, file)};
    });
}

// Steps to the next format name and reports the type index of its spec. An error can come from the
// walk or from a single format; in the second case the caller can simply call again with the
// position it got back.
FENNICK_API int32_t FmtGetNextIndex(uint32_t file, int32_t* position, int32_t* typeIndex,
                                    int32_t* standard) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (position == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        std::string name;
        int32_t flag = 0;
        int32_t pos = *position;
        int32_t rc = NextName(file, &pos, &name, &flag);
        if (rc != FMT_OK) {
            *position = pos;
            return rc;
        }
        // The position moves on also when the format spec cannot be made, so a walk always ends.
        *position = pos;
        // Made only to read the type index from it. It gets no handle and is deleted when the call
        // returns.
        std::unique_ptr<fmtSpec> spec;
        rc = fennick::engine::CreateFormatSpec(file, name.c_str(), &spec);
        if (rc != FMT_OK) {
            return rc;
        }
        if (typeIndex != nullptr) {
            *typeIndex = spec->GetTypeIndex();
        }
        if (standard != nullptr) {
            *standard = flag;
        }
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtGetCPTFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] { return SpecByIndex(file, typeIndex, false, spec); });
}

FENNICK_API int32_t FmtGetNVTFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] { return SpecByIndex(file, typeIndex, true, spec); });
}

FENNICK_API int32_t FmtGetDefaultNVTSpecByIndex(const char* typePath, int16_t typeIndex,
                                                int32_t* spec, int32_t kind) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return DefaultSpecByIndex(typePath, typeIndex, spec, kind, true); });
}

FENNICK_API int32_t FmtGetDefaultCPTSpecByIndex(const char* typePath, int16_t typeIndex,
                                                int32_t* spec, int32_t kind) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return DefaultSpecByIndex(typePath, typeIndex, spec, kind, false); });
}

FENNICK_API int32_t FmtVarselGetFilesByProgramId(const unsigned char* programId, int32_t* scope,
                                                 char* typePath, char* formatPath) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (programId == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        // The one capacity holds for both path buffers, so each must have FMT_MAX_PATH bytes.
        return int32_t{fennick::engine::GetFilesByProgramId(programId, scope, typePath, formatPath,
                                                            FMT_MAX_PATH)};
    });
}

// The answer is the same for any arguments, and none of the outputs is written.
// FmtVarselGetFilesByTypeIndex behaves alike.
FENNICK_API int32_t FmtVarselGetFilesByTypeName(const char*, const unsigned char*, int32_t*, char*,
                                                char*) {
    return FMT_FORMAT_NOT_FOUND;
}

FENNICK_API int32_t FmtVarselGetFilesByTypeIndex(int32_t, int32_t, const unsigned char*, int32_t*,
                                                 char*, char*) {
    return FMT_FORMAT_NOT_FOUND;
}

FENNICK_API int32_t FmtGetBuiltInSpecByTypeName(const char* typeName, int32_t kind,
                                                int16_t typeIndex, int32_t size,
                                                int32_t /*unused*/) {
    return Guarded(0, [&] {
        // Types by name or index are not offered: a failure, which a handle result shows as 0.
        if ((typeName != nullptr && typeName[0] != '\0') || typeIndex != 0) {
            return 0;
        }
        // What is left is a spec by kind and size alone, in the default table: kind k with size 8
        // becomes BuiltInSpec(0, k, 0, 8).
        return BuiltInSpec(0, kind, 0, size);
    });
}

FENNICK_API int32_t FmtGetFieldSpecBuiltIn(uint32_t file, const char* fieldName, int32_t spec,
                                           int32_t* fieldSpec, int32_t kind) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(fieldSpec);
        fmtSpec* parent = Find(file, spec);
        if (parent == nullptr) {
            return int32_t{FMT_SPEC_NOT_FOUND};
        }
        std::unique_ptr<fmtSpec> made;
        // No size is given: a field brings its own, the whole parent keeps the parent's.
        int32_t rc = fennick::engine::CreateBuiltinSpec(
            static_cast<iFmtType>(kind), parent->GetTypeSize(), parent, fieldName, &made);
        // The parent is looked up under file, but the new spec is kept under file 0. It must be
        // deleted with FmtDeleteDefaultSpec, although FmtGetFieldSpec keeps its result under the
        // file.
        return rc != FMT_OK ? rc : Add(0, std::move(made), fieldSpec);
    });
}

FENNICK_API void FmtTrace(int32_t on) {
    GuardedVoid([&] {
        fmtTrace& tracer = fmtEngineTracer();
        constexpr int32_t bits = kFmtTraceInfo | kFmtTraceWarning | kFmtTraceError;
        // Switches these three bits together and leaves the other bits of the mask as they are, so
        // tracing set up elsewhere survives both on and off.
        tracer.SetMask(on != 0 ? (tracer.GetMask() | bits) : (tracer.GetMask() & ~bits));
    });
}

FENNICK_API int32_t FmtSetDefaultFloatPrecision(int32_t precision) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        // The -1 that ApplyOptions takes for a single spec is refused here.
        if (precision < 0 || precision > 17) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        fennick::engine::SetFloatPrecision(precision);
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtGetDefaultFloatPrecision(void) {
    // 0 is also a valid precision, so a failure cannot be told from a precision of 0.
    return Guarded(0, [] { return fennick::engine::GetFloatPrecision(); });
}

FENNICK_API int32_t FmtGetNextSpecName(uint32_t file, int32_t* position, char* name,
                                       int32_t* standard) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (position == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        std::string text;
        int32_t flag = 0;
        int32_t rc = NextName(file, position, &text, &flag);
        // The end of the walk is not treated as an error yet: the outputs are still written, and
        // the code is returned at the bottom. Other failures leave name and standard untouched.
        if (rc != FMT_OK && rc != FMT_FORMAT_NOT_FOUND) {
            return rc;
        }
        if (standard != nullptr) {
            *standard = flag;
        }
        int32_t copied = CopyText(text, name, FMT_MAX_NAME);
        // The code of the walk comes before that of the copy. When the name does not fit, the
        // position has already moved on, so the next call gives the following name and not the
        // same one again.
        return rc != FMT_OK ? rc : copied;
    });
}

FENNICK_API int32_t FmtGetEnumNameList(uint32_t file, int32_t spec, char* list, int32_t* count) {
    return GuardedSpec(file, spec, FMT_SPEC_NOT_FOUND, [&](fmtSpec& s) {
        if (count == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        fmtStringVector* names = nullptr;
        int32_t rc = s.GetEnumList(nullptr, &names);
        // Ownership and counting work as in FmtGetFieldNameList: the list is freed on every path,
        // and *count carries the slots in and the number of names out.
        std::unique_ptr<fmtStringVector> owned(names);
        if (owned) {
            CopyList(*owned, list, count);
        } else {
            *count = 0;
        }
        return rc;
    });
}

FENNICK_API int32_t FmtGetBuiltInSpecArray(int32_t /*unused*/, int32_t kind, int32_t size) {
    return Guarded(0, [&] {
        // Only the three raw kinds are taken; another kind gives 0, the failure value of a handle
        // result. The first argument is ignored.
        if (kind != FMT_RAW && kind != FMT_RAW_HEX && kind != FMT_RAW_HEX_PACKED) {
            return 0;
        }
        return BuiltInSpec(0, kind, 0, size);
    });
}

FENNICK_API int32_t FmtSetDefaultSeparatorAll(char separator) {
    return Guarded(FMT_UNKNOWN_ERROR,
                   [&] { return fennick::engine::SetDefaultSeparatorAll(separator); });
}

// Walks the formats of one type by position. With three names, -1 gives the first and position 1,
// then 1 gives the second and 2 the third with position 3, and 3 gives FMT_FORMAT_NOT_FOUND and
// position 0. The list is fetched anew in each call, so the position counts in the list as it is
// then.
FENNICK_API int32_t FmtGetNextFormatForType(uint32_t file, const char* typeName, int32_t* position,
                                            char* name, int32_t* spec, int32_t* first,
                                            int32_t* count) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        if (typeName == nullptr || position == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        std::unique_ptr<fmtStringVector> names;
        int32_t rc = fennick::engine::FormatListForType(file, typeName, &names);
        if (rc != FMT_OK) {
            return rc;
        }
        // The engine may report success without a list. An empty one lets the code below run
        // unchanged and end in FMT_FORMAT_NOT_FOUND with a count of 0.
        if (!names) {
            names = std::make_unique<fmtStringVector>();
        }
        int32_t pos = *position;
        std::string chosen;
        int32_t isFirst = 0;
        // Only -1 marks the start and sets first. Position 0, as left by the end of a walk, gives
        // the first name again but with first at 0.
        if (pos == -1 && !names->empty()) {
            chosen = (*names)[0];
            pos = 1;
            isFirst = 1;
        } else if (pos >= 0 && static_cast<std::size_t>(pos) < names->size()) {
            chosen = (*names)[static_cast<std::size_t>(pos)];
            ++pos;
        } else {
            pos = 0;
            rc = FMT_FORMAT_NOT_FOUND;
        }
        if (rc == FMT_OK && spec != nullptr) {
            // Calls the export, which has a guard of its own, so a failure comes back as a code.
            // The position has moved on by then, and a format that cannot be made does not stop
            // the walk.
            rc = FmtGetFormatSpecByName(file, chosen.c_str(), spec);
        }
        *position = pos;
        if (first != nullptr) {
            *first = isFirst;
        }
        if (count != nullptr) {
            *count = static_cast<int32_t>(names->size());
        }
        int32_t copied = CopyText(chosen, name, FMT_MAX_NAME);
        // A failed creation or the end of the list takes precedence over a name that did not fit.
        return rc != FMT_OK ? rc : copied;
    });
}

FENNICK_API int32_t FmtGetFormat(const char* typeName, const unsigned char* programId,
                                 int32_t* mode, int32_t /*unused*/, uint32_t* file, int32_t* spec) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        ClearHandle(spec);
        if (typeName == nullptr || mode == nullptr) {
            return int32_t{FMT_INVALID_PARAMETER};
        }
        // The mode goes both ways: it is the scope asked for, and on return it holds what the
        // engine left in it, also when no format was found.
        auto scope = static_cast<ProgramIdMode>(*mode);
        std::unique_ptr<fmtSpec> made;
        int32_t rc = fennick::engine::GetBestFormat(typeName, programId, &scope, &made);
        // Success without a spec is possible. The call then returns FMT_OK with the handle at 0
        // from the clearing above, and *file is not written.
        if (rc == FMT_OK && made) {
            // The format spec belongs to no open file: the default table keeps it, so no handle of
            // an open file is named for it.
            rc = Add(0, std::move(made), spec);
            if (rc == FMT_OK && file != nullptr) {
                *file = 0;
            }
        }
        *mode = scope;
        return rc;
    });
}

// Accepts any mode and changes nothing; validation is chosen by calling FmtUnFormat or
// FmtUnFormat2.
FENNICK_API int32_t FmtSetValidateMode(int32_t /*mode*/) {
    return FMT_OK;
}

// Gives back the buffers that FmtFormat allocated through malloc. The caller should use this and
// not its own free, which may belong to another C library. Null is allowed.
FENNICK_API void FmtFree(void* buffer) {
    std::free(buffer);
}

// Finds the format a type is shown with by default. The engine may succeed without a spec; then
// the fallback kind is reported with file and spec at 0. The outputs are written only after every
// step that can fail except the copy of the name.
FENNICK_API int32_t FmtGetNvDefaultFormat(int32_t typeIndex, int32_t size, uint32_t* file,
                                          int32_t* spec, int32_t* kind, char* name) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        std::unique_ptr<fmtSpec> made;
        int32_t rc = fennick::engine::CreateDefaultSpec(typeIndex, true, size, &made);
        if (rc != FMT_OK) {
            return rc;
        }
        iFmtType fallback = fennick::engine::GetFallbackFormat();
        iFmtType outKind = fallback;
        std::string outName;
        uint32_t outFile = 0;
        int32_t outSpec = 0;
        if (!made) {
            outName = fallback == FMT_BINARY ? "BINARY" : "";
        } else {
            outName = made->GetFormatName().str();
            // Name and kind must be read before Add, which moves the spec out of made.
            outKind = made->GetFormatType();
            // A spec of the built-in fallback kind comes from no file and belongs to table 0. Any
            // other is kept under the handle of the standard file.
            outFile = outKind == fennick::engine::FallbackBuiltinKind(fallback)
                          ? 0
                          : fennick::engine::GetStandardFileHandle();
            // Both outputs are needed to delete the spec later. If either is missing the spec is
            // not kept, and a spec pointer given alone receives 0.
            if (file != nullptr && spec != nullptr) {
                rc = Add(outFile, std::move(made), &outSpec);
                if (rc != FMT_OK) {
                    return rc;
                }
            }
        }
        if (file != nullptr) {
            *file = outFile;
        }
        if (spec != nullptr) {
            *spec = outSpec;
        }
        if (kind != nullptr) {
            *kind = outKind;
        }
        return CopyText(outName, name, FMT_MAX_NAME);
    });
}

FENNICK_API int32_t FmtSetOption(int32_t option, int32_t value) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        // The option numbers match those of FmtGetOption, so a new option has to be added to both.
        switch (option) {
            case 1:
                fennick::engine::SetAutoFormatStd(value != 0);
                return int32_t{FMT_OK};
            case 2:
                // Only the raw kinds are taken; a refused kind must not read as set.
                return int32_t{fennick::engine::SetFallbackFormat(static_cast<iFmtType>(value))};
            case 3:
                fennick::engine::SetDefaultSeparatorAll(static_cast<char>(value));
                return int32_t{FMT_OK};
            default:
                return int32_t{FMT_INVALID_PARAMETER};
        }
    });
}

FENNICK_API int32_t FmtGetOption(int32_t option, int32_t* value) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        int32_t v = 0;
        switch (option) {
            case 1:
                v = fennick::engine::GetAutoFormatStd() ? 1 : 0;
                break;
            case 2:
                v = fennick::engine::GetFallbackFormat();
                break;
            case 3:
                v = fennick::engine::GetDefaultSeparatorAll();
                break;
            default:
                return int32_t{FMT_INVALID_PARAMETER};
        }
        // With a null value the call still tells whether the option number is known.
        if (value != nullptr) {
            *value = v;
        }
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtSetFormatLocale(int32_t locale) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        // While the native units are in force, FmtSetLocaleUnitsFromFormatLocale will go back to
        // the remembered locale, and a change made in between would be lost. So it is refused
        // until the units are put back.
        if (TheLibrary().native.active) {
            return int32_t{FMT_BAD_LOCALE_DATA};
        }
        return int32_t{fennick::engine::SetFormatLocale(locale)};
    });
}

FENNICK_API int32_t FmtGetFormatLocale(void) {
    return Guarded(0, [] { return fennick::engine::GetFormatLocale(); });
}

FENNICK_API int32_t FmtSetPreferenceString(const char* text) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        return fennick::engine::SetPreferenceString(text != nullptr ? text : "");
    });
}

FENNICK_API int32_t FmtGetPreferenceString(char* buffer, int32_t size) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        std::string text = fennick::engine::GetPreferenceString();
        // Stricter than CopyText: a null buffer is an error, and a buffer that is too small is not
        // written at all. A text of 10 characters needs a size of at least 11.
        if (buffer == nullptr || size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) {
            return int32_t{FMT_STRING_EXCEEDS};
        }
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return int32_t{FMT_OK};
    });
}

// Switches the current locale settings to the measurement units of the system and remembers what
// was in force, so that FmtSetLocaleUnitsFromFormatLocale can go back to it.
FENNICK_API int32_t FmtSetLocaleUnitsFromNativeLocale(void) {
    return Guarded(FMT_UNKNOWN_ERROR, [&] {
        fennick::Library& library = TheLibrary();
        fennick::NativeUnits& native = library.native;
        // A second call must not go further: it would remember the settings with the native units
        // as those to return to, and the original ones would be lost.
        if (native.active) {
            return int32_t{FMT_OK};
        }
        // Made on first need and kept in the library's state for later calls.
        if (!library.regional) {
            library.regional = MakeSystemRegionalSettings();
        }
        std::string units;
        // LOCALE_IMEASURE is the regional setting for the system of measurement. A text that is
        // empty or longer than 8 characters is refused before anything has been changed.
        if (!library.regional->GetItem(FMT_LOCALE_USER_DEFAULT, LOCALE_IMEASURE, &units) ||
            units.empty() || units.size() > 8) {
            return int32_t{FMT_UNKNOWN_ERROR};
        }
        std::string name;
        std::string current;
        // Name, units and locale are all read before the switch below, which changes what the
        // engine would answer.
        fennick::engine::CurrentLocaleSettings(&name, &current);
        int32_t locale = fennick::engine::GetFormatLocale();
        bool added = false;
        std::string addedName;
        // When the units already agree, no settings are added and added stays false, but the mode
        // still becomes active, so a later return works the same way.
        if (current != units) {
            addedName = name + "NativeUnits";
            int32_t rc = fennick::engine::UseLocaleSettingsWithUnits(addedName, units, &added);
            if (rc != FMT_OK) {
                return rc;
            }
        }
        // Recorded only after the switch has succeeded; an error above leaves the mode inactive
        // and nothing to undo.
        native.active = true;
        native.rememberedSettings = name;
        native.rememberedLocale = locale;
        native.added = added;
        native.addedName = addedName;
        return int32_t{FMT_OK};
    });
}

FENNICK_API int32_t FmtSetLocaleUnitsFromFormatLocale(void) {
    // A failure on the way back is answered with FMT_OK as well, just like a call when there is
    // nothing to undo.
    return Guarded(FMT_OK, [&] {
        fennick::NativeUnits& native = TheLibrary().native;
        if (!native.active) {
            return int32_t{FMT_OK};
        }
        // Cleared before the steps that can fail, so a call after a failure does not try to undo
        // the same switch twice.
        native.active = false;
        // Removes only settings that this mode itself added; when the units had agreed, or the
        // engine added nothing, there is nothing of its own to take away.
        if (native.added) {
            fennick::engine::RemoveOwnLocaleSettings(native.addedName);
        }
        // The custom locale number does not say which settings were meant, so those are brought
        // back by name. Any other locale is set again by its number.
        if (native.rememberedLocale == FMT_LOCALE_CUSTOM) {
            fennick::engine::MakeLocaleSettingsCurrent(native.rememberedSettings);
        } else {
            fennick::engine::SetFormatLocale(native.rememberedLocale);
        }
        // Forgets the names and flags, so that the next switch starts from an empty record.
        native = fennick::NativeUnits{};
        return int32_t{FMT_OK};
    });
}

}  // extern "C"

namespace {

// Brings functions of different signatures to one pointer type for the table. Whoever takes a
// pointer from there must cast it back to the real signature before calling it.
template <typename F>
FmtProc AsProc(F* f) {
    return reinterpret_cast<FmtProc>(f);
}

// Takes name text and address from the same word, so the two cannot drift apart in an entry.
#define FENNICK_ORDINAL(n, f) \
    FmtOrdinalEntry {         \
        n, #f, AsProc(&f)     \
    }

// The ordinals are what callers go by, so an entry keeps its number for good. They are not array
// positions: 14 and 15 are unused, and ordinal 16 stands at index 13.
const FmtOrdinalEntry kOrdinals[] = {
    FENNICK_ORDINAL(1, FmtOpenFormatFile),
    FENNICK_ORDINAL(2, FmtCloseFormatFile),
    FENNICK_ORDINAL(3, FmtGetFormatSpecByIndex),
    FENNICK_ORDINAL(4, FmtGetFormatSpecByName),
    FENNICK_ORDINAL(5, FmtGetFieldSpec),
    FENNICK_ORDINAL(6, FmtFormat),
    FENNICK_ORDINAL(7, FmtUnFormat),
    FENNICK_ORDINAL(8, FmtGetFormatSpecProp),
    FENNICK_ORDINAL(9, FmtSetFormatSpecProp),
    FENNICK_ORDINAL(10, FmtSetTraceCallback),
    FENNICK_ORDINAL(11, FmtCreateFormatSpec),
    FENNICK_ORDINAL(12, FmtDeleteFormatSpec),
    FENNICK_ORDINAL(13, FmtGetFormatFileName),
    FENNICK_ORDINAL(16, FmtGetFieldNameList),
    FENNICK_ORDINAL(17, FmtGetFieldName),
    FENNICK_ORDINAL(18, FmtGetBuiltInSpec),
    FENNICK_ORDINAL(19, FmtGetDefaultSpecByIndex),
    FENNICK_ORDINAL(20, FmtGetDefaultSpecByName),
    FENNICK_ORDINAL(21, FmtDeleteDefaultSpec),
    FENNICK_ORDINAL(22, FmtSetDefaultSeparator),
    FENNICK_ORDINAL(23, FmtGetDefaultSeparator),
    FENNICK_ORDINAL(24, FmtGetFormatType),
    FENNICK_ORDINAL(25, FmtSetCatalogDirectory),
    FENNICK_ORDINAL(26, FmtGetCatalogDirectory),
    FENNICK_ORDINAL(27, FmtVarselOpenFormatFile),
    FENNICK_ORDINAL(28, FmtGetNextIndex),
    FENNICK_ORDINAL(29, FmtGetCPTFormatSpecByIndex),
    FENNICK_ORDINAL(30, FmtGetNVTFormatSpecByIndex),
    FENNICK_ORDINAL(31, FmtGetDefaultNVTSpecByIndex),
    FENNICK_ORDINAL(32, FmtGetDefaultCPTSpecByIndex),
    FENNICK_ORDINAL(33, FmtVarselGetFilesByProgramId),
    FENNICK_ORDINAL(34, FmtVarselGetFilesByTypeName),
    FENNICK_ORDINAL(35, FmtVarselGetFilesByTypeIndex),
    FENNICK_ORDINAL(36, FmtGetBuiltInSpecByTypeName),
    FENNICK_ORDINAL(37, FmtGetFieldSpecBuiltIn),
    FENNICK_ORDINAL(38, FmtTrace),
    FENNICK_ORDINAL(39, FmtSetDefaultFloatPrecision),
    FENNICK_ORDINAL(40, FmtGetDefaultFloatPrecision),
    FENNICK_ORDINAL(41, FmtGetNextSpecName),
    FENNICK_ORDINAL(42, FmtGetEnumNameList),
    FENNICK_ORDINAL(43, FmtGetBuiltInSpecArray),
    FENNICK_ORDINAL(44, FmtSetDefaultSeparatorAll),
    FENNICK_ORDINAL(45, FmtGetNextFormatForType),
    FENNICK_ORDINAL(46, FmtGetFormat),
    FENNICK_ORDINAL(47, FmtSetValidateMode),
    FENNICK_ORDINAL(48, FmtUnFormat2),
    FENNICK_ORDINAL(49, FmtFree),
    FENNICK_ORDINAL(50, FmtGetNvDefaultFormat),
    FENNICK_ORDINAL(51, FmtSetOption),
    FENNICK_ORDINAL(52, FmtGetOption),
    FENNICK_ORDINAL(53, FmtSetFormatLocale),
    FENNICK_ORDINAL(54, FmtGetFormatLocale),
    FENNICK_ORDINAL(55, FmtSetPreferenceString),
    FENNICK_ORDINAL(56, FmtGetPreferenceString),
    FENNICK_ORDINAL(57, FmtSetLocaleUnitsFromNativeLocale),
    FENNICK_ORDINAL(58, FmtSetLocaleUnitsFromFormatLocale),
};

#undef FENNICK_ORDINAL

}  // namespace

extern "C" {

// The table is constant and belongs to the library, so the caller must not free it, and it is
// valid only while the library is loaded. Nothing here can throw, so no guard is needed.
FENNICK_API const FmtOrdinalEntry* FmtGetOrdinalTable(int32_t* count) {
    if (count != nullptr) {
        *count = static_cast<int32_t>(std::size(kOrdinals));
    }
    return kOrdinals;
}

FENNICK_API FmtProc FmtGetProcByOrdinal(int32_t ordinal) {
    // Compares the number of each entry instead of indexing, because of the gap in the numbering.
    // An ordinal without an entry, such as 14, gives null.
    for (const FmtOrdinalEntry& e : kOrdinals) {
        if (e.ordinal == ordinal) {
            return e.proc;
        }
    }
    return nullptr;
}

}  // extern "C"
