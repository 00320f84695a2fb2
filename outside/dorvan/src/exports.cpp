// The library's C interface: every Vesk function, guarded so that no exception leaves it.
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <pugixml.hpp>

#include "convert.h"
#include "library.h"
#include "reader.h"
#include "texts.h"
#include "util.h"

using namespace dorvan;

namespace {

// The call's own detail for the time it runs (see callDetail).
class DetailScope {
public:
    // callDetail() gives a reference to a pointer. The former pointer is saved first and then
    // replaced by this object's own detail, so text kept during the call lands here and not in an
    // outer scope.
    DetailScope() : outer_(callDetail()) { callDetail() = &detail_; }
    // This also runs when an exception unwinds the call. Without it the pointer would still lead
    // to `detail_` after that object is gone.
    ~DetailScope() { callDetail() = outer_; }
    // A copy would restore `outer_` a second time, and `callDetail()` would point into the wrong
    // object in between.
    DetailScope(const DetailScope&) = delete;
    DetailScope& operator=(const DetailScope&) = delete;
    /// The detail of `code`, when the call kept one for it.
    const std::string* of(VeskErrorCode code) const {
        // A detail counts only for the very code the call returns. Text kept for an error that the
        // call then recovered from, or turned into another code, is not reported. The result
        // points into this scope, so it must be used before the scope ends.
        return code != VESK_OK && detail_.code == code && !detail_.text.empty() ? &detail_.text
                                                                                : nullptr;
    }

private:
    CallDetail detail_;
    CallDetail* outer_;
};

// The frame of the exported functions: it clears the last system reason, installs a place for
// details, takes the library's lock, runs `body` and returns its code. When a detail was kept for
// exactly that code, the code goes through keepFault together with the text, which
// VeskGetDRFAPIErrorString can hand out later. It is noexcept because the callers are C code,
// through which no C++ exception may pass; an exception becomes VESK_ERR_INTERNAL.
template <typename F>
VeskErrorCode guarded(F&& body) noexcept {
    try {
        // The reason belongs to one call: a stale one would be taken for the cause of this call's
        // error. VeskGetDRFAPIErrorString, which needs the former call's reason, therefore reads
        // it before it enters the guard.
        lastSystemReason() = 0;
        DetailScope detail;
        Library& lib = library();
        // Held until the body has returned and its fault is stored. The bodies rely on it:
        // pointers got from handles stay good between two lookups, and the static path buffers of
        // the catalog calls are used by one call at a time.
        std::lock_guard<Lock> lock(lib.mutex);
        VeskErrorCode rc = body(lib);
        // A record's text, kept already, says more than any detail found on the way.
        if (const std::string* text = detail.of(rc); text && lastSystemReason() != kReasonRecord)
            return lib.keepFault(rc, recordErrorText(rc, *text));
        return rc;
    } catch (const std::bad_alloc&) {
        // The lock and the detail scope are already released here, as both live inside the try
        // block.
        return VESK_ERR_INTERNAL;
    } catch (...) {
        return VESK_ERR_INTERNAL;
    }
}

void putRef(const StrRef& r, uint8_t* scope, uint32_t* index) {
    put(scope, r.scope);
    put(index, r.index);
}

// Keeps the first failing text output's code while every output is still written.
struct Texts {
    VeskErrorCode rc = VESK_OK;
    // The argument is evaluated before the call, so a text is written even when an earlier one
    // failed. With results error, OK, error the first error is what the caller gets.
    void add(VeskErrorCode c) {
        if (rc == VESK_OK)
            rc = c;
    }
};

// A handle that is not one of an open file gives VESK_ERR_BAD_PARAMETER and leaves `out` null. The
// kind of the file plays no part here, unlike in docOf.
VeskErrorCode fileOf(Library& lib, uint32_t h, FileObj*& out) {
    out = lib.get<FileObj>(h);
    return out ? VESK_OK : VESK_ERR_BAD_PARAMETER;
}

// Looks up an open file and its document. The handle is tested before the kind: an unknown handle
// is a bad parameter, while an open file of another kind is VESK_ERR_WRONG_FILE_TYPE. On failure
// neither `doc` nor `fileOut` is set. The document pointer is borrowed from the file object, so it
// must not be kept beyond the call.
VeskErrorCode docOf(Library& lib, uint32_t h, VeskFileType kind, const Document*& doc,
                    FileObj** fileOut = nullptr) {
    FileObj* f = lib.get<FileObj>(h);
    if (!f)
        return VESK_ERR_BAD_PARAMETER;
    // VESK_FILE_ANY switches the kind test off, for calls that read only what the head of a
    // document holds.
    if (kind != VESK_FILE_ANY && f->doc->kind != kind)
        return VESK_ERR_WRONG_FILE_TYPE;
    doc = f->doc.get();
    if (fileOut)
        *fileOut = f;
    return VESK_OK;
}

// A guarded call on the document of an open file of that kind.
template <typename F>
VeskErrorCode withDocFile(VeskFileHandle file, VeskFileType kind, F&& body) noexcept {
    // The frame for calls on an open file: lock, handle and kind are dealt with before `body`
    // runs, so a body starts with a valid document and file object. The file object is passed on
    // for calls that change per-handle state, such as the selected enumeration.
    return guarded([&](Library& lib) -> VeskErrorCode {
        const Document* d;
        FileObj* f;
        // `d` and `f` are uninitialised until docOf succeeds, so the early return must come before
        // their first use.
        if (VeskErrorCode rc = docOf(lib, file, kind, d, &f))
            return rc;
        return body(lib, d, f);
    });
}

template <typename F>
VeskErrorCode withDoc(VeskFileHandle file, VeskFileType kind, F&& body) noexcept {
    // For calls that only read the document; the file object is dropped.
    return withDocFile(file, kind,
                       [&](Library& lib, const Document* d, FileObj*) { return body(lib, d); });
}

TreeObj* treeOf(Library& lib, uint32_t t) {
    return lib.get<TreeObj>(t);
}

// Finds a record by its index and treats a deleted one like a missing one, so that callers answer
// VESK_ERR_NOT_FOUND for both. The pointer leads into the document's own map, and nothing is
// copied.
template <typename Map>
auto liveAt(const Map& m, uint16_t index) -> const typename Map::mapped_type* {
    auto it = m.find(index);
    if (it == m.end() || it->second.deleted)
        return nullptr;
    return &it->second;
}

// The live record of the lowest index with that name, by the document's table of those names.
template <typename Map>
auto liveNamed(const Map& m, const std::unordered_map<std::string, uint16_t>& names,
               const char* name) -> const typename Map::mapped_type* {
    // The deleted flag is not tested here: the name table must list live records only. `name` must
    // not be null, as a string key is built from it; the callers refuse null first. An index in
    // the table without a record makes `at` throw, which the guard turns into VESK_ERR_INTERNAL.
    auto it = names.find(name);
    return it == names.end() ? nullptr : &m.at(it->second);
}

// A tree of a record of the owner's document: it reads the record there until it changes.
VeskErrorCode newTree(Library& lib, uint32_t owner, const Node& root, VeskTypeTree* out) {
    // A caller that passes no place for a tree gets none made, and so has no handle to free. This
    // lets a lookup by name be used just to learn an index.
    if (!out)
        return VESK_OK;
    TreeObj t;
    t.owner = owner;
    t.doc = lib.get<FileObj>(owner)->doc;
    t.tree = lib.newTree(&root);
    uint32_t h = lib.add(std::move(t));
    // The library gives out 0 for an object it could not add, so 0 is no valid handle. `out` is
    // then left untouched.
    if (h == 0)
        return VESK_ERR_INTERNAL;
    *out = h;
    return VESK_OK;
}

// A value that the record does not hold gives a null array, which differs from a present value
// with no bytes. The array is made under the owner's handle and can be given back with
// VeskFreeByteArray.
void putArray(Library& lib, uint32_t owner, const Value& v, VeskByteArray* out) {
    if (out)
        *out = v.present ? lib.newArray(owner, v.bytes) : nullptr;
}

// Gives the size of the first value that is present, or 0 when none is. With no minimum, a maximum
// of 2 bytes and a default of 2 bytes the answer is 2. The order of the list decides if sizes
// differ; the values are not compared.
uint16_t sharedLength(std::initializer_list<const Value*> values) {
    for (const Value* v : values)
        if (v->present)
            return static_cast<uint16_t>(v->bytes.size());
    return 0;
}

// The shared tail of the four CPT calls. `withInvalid` tells the plain calls from the Ex calls:
// without it `inv` is neither written nor counted for the length. A CPT that holds nothing but an
// invalid value of 4 bytes reports length 0 through VeskGetCPT and 4 through VeskGetCPTEx.
VeskErrorCode cptOut(Library& lib, uint32_t h, const Cpt& c, VeskTypeTree* tree,
                     int32_t* inheriting, VeskByteArray* min, VeskByteArray* max,
                     VeskByteArray* def, VeskByteArray* inv, bool withInvalid, uint16_t* length) {
    // Made first because it is the one step here that returns an error code: on failure no other
    // output has been written yet and no array has been made.
    if (VeskErrorCode rc = newTree(lib, h, c.root, tree))
        return rc;
    put(inheriting, c.inherit ? 1 : 0);
    putArray(lib, h, c.min, min);
    putArray(lib, h, c.max, max);
    putArray(lib, h, c.def, def);
    if (withInvalid)
        putArray(lib, h, c.inv, inv);
    put(length, withInvalid ? sharedLength({&c.min, &c.max, &c.def, &c.inv})
                            : sharedLength({&c.min, &c.max, &c.def}));
    return VESK_OK;
}

void putVersion(const Head& hd, uint8_t* fmaj, uint8_t* fmin, uint16_t* dmaj, uint8_t* dmin,
                uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                uint8_t* second, uint8_t* scope) {
    // Kept apart from putHeader for VeskGetFileVersion, which has no outputs for the text
    // references.
    put(fmaj, hd.formatMajor);
    put(fmin, hd.formatMinor);
    put(dmaj, hd.dataMajor);
    put(dmin, hd.dataMinor);
    put(year, hd.year);
    put(month, hd.month);
    put(day, hd.day);
    put(hour, hd.hour);
    put(minute, hd.minute);
    put(second, hd.second);
    put(scope, hd.scope);
}

// The version, date and text references every file header call gives out.
void putHeader(const Head& hd, uint8_t* fmaj, uint8_t* fmin, uint16_t* dmaj, uint8_t* dmin,
               uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
               uint8_t* second, uint8_t* scope, uint8_t* descScope, uint32_t* descIndex,
               uint8_t* creatorScope, uint32_t* creatorIndex) {
    putVersion(hd, fmaj, fmin, dmaj, dmin, year, month, day, hour, minute, second, scope);
    putRef(hd.desc, descScope, descIndex);
    putRef(hd.creator, creatorScope, creatorIndex);
}

// The highest index in a record table, deleted records included; 0 when it is empty.
template <typename Map>
uint16_t highestIndex(const Map& m) {
    // The last key of an ordered map is its greatest, so no walk is needed. With records 1, 2 and
    // 5 the result is 5, also when 5 is deleted: it is an upper bound for a loop over indexes and
    // not a number of records.
    return m.empty() ? uint16_t{0} : m.rbegin()->first;
}

// The current node of a tree when it is of one of the kinds a detail call describes.
VeskErrorCode detailNode(Library& lib, VeskTypeTree t, bool (*fits)(uint32_t),
                         const TypeTree::Step*& step) {
    TreeObj* obj = treeOf(lib, t);
    if (!obj)
        return VESK_ERR_BAD_PARAMETER;
    step = obj->tree->current();
    if (!step)
        return VESK_ERR_BAD_SEQUENCE;
    // A node marked generic is refused whatever its kind says, before `fits` is asked.
    if (step->node->generic || !fits(step->node->kind))
        return VESK_ERR_TYPE_TREE;
    return VESK_OK;
}

// A guarded detail call on the current node of a tree.
template <typename F>
VeskErrorCode withDetail(VeskTypeTree tree, bool (*fits)(uint32_t), F&& body) noexcept {
    // Runs `body` only on a current node that `fits` accepts. The detail calls do not move the
    // walk themselves: VeskReadTypeTreeNode moves it, and several detail calls may then look at
    // the same node.
    return guarded([&](Library& lib) -> VeskErrorCode {
        const TypeTree::Step* s;
        if (VeskErrorCode rc = detailNode(lib, tree, fits, s))
            return rc;
        return body(lib, s);
    });
}

// This and the functions after it give the kind tests one plain signature, so that withDetail can
// take them as a function pointer.
bool fitsScalar(uint32_t k) {
    return isScalarKind(k);
}
bool fitsEnum(uint32_t k) {
    return k == VESK_NODE_ENUM;
}
bool fitsArray(uint32_t k) {
    return k == VESK_NODE_ARRAY;
}
// Structures and unions share one detail call, as both are described by their number of children.
bool fitsAggregate(uint32_t k) {
    return k == VESK_NODE_STRUCT || k == VESK_NODE_UNION;
}
bool fitsBitfield(uint32_t k) {
    return k == VESK_NODE_BITFIELD;
}
bool fitsFloat(uint32_t k) {
    return k == VESK_NODE_FLOAT;
}
bool fitsDouble(uint32_t k) {
    return k == VESK_NODE_DOUBLE;
}
bool fitsReference(uint32_t k) {
    return k == VESK_NODE_REFERENCE;
}

// Keeps the low 32 bits and reads them as a signed number. Values in the int32_t range pass
// unchanged, while 4294967295 comes out as -1, with the same bits. The 64-bit detail calls give
// the whole value.
int32_t low32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The members are counted at each call, not read from stored counts. Mandatory ones go to the
// first count of a pair and the others to the second: three NV members of which two are mandatory
// give 2 and 1.
void putProfile(const Profile& p, uint8_t* ns, uint32_t* ni, uint8_t* cs, uint32_t* ci,
                uint8_t* nvA, uint8_t* nvB, uint8_t* cpA, uint8_t* cpB, uint8_t* principal) {
    putRef(p.ns, ns, ni);
    putRef(p.cs, cs, ci);
    uint8_t a = 0, b = 0;
    // The conditional expression names one of the two counters itself, not a copy, so the
    // increment reaches it.
    for (const NvMember& m : p.nvs)
        ++(m.mandatory ? a : b);
    put(nvA, a);
    put(nvB, b);
    // Both counters start again, or the CP counts would include the NV members.
    a = b = 0;
    for (const CpMember& m : p.cps)
        ++(m.mandatory ? a : b);
    put(cpA, a);
    put(cpB, b);
    put(principal, p.principal);
}

// `member` is a 1-based place in the profile's list, so 1 is `nvs[0]`. Zero is refused before the
// subtraction, which would otherwise give an index outside the list. A deleted or missing profile
// and a place past the end all give null. The place is not the member's own `number`, which
// memberNumber reports.
const NvMember* nvMember(const Document& d, uint16_t profile, uint16_t member) {
    const Profile* p = liveAt(d.profiles, profile);
    if (!p || member < 1 || member > p->nvs.size())
        return nullptr;
    return &p->nvs[member - 1];
}

// The same rules as nvMember on the CP list. The two have matching signatures so that memberInfo
// and memberNumber can take either as `find`.
const CpMember* cpMember(const Document& d, uint16_t profile, uint16_t member) {
    const Profile* p = liveAt(d.profiles, profile);
    if (!p || member < 1 || member > p->cps.size())
        return nullptr;
    return &p->cps[member - 1];
}

// The outputs an NV member and a CP member of a profile share.
template <typename M>
VeskErrorCode memberInfo(VeskFileHandle file, uint16_t profile, uint16_t member,
                         const M* (*find)(const Document&, uint16_t, uint16_t), char* name,
                         uint32_t* nameLength, int32_t* mandatory, uint8_t* nameScope,
                         uint32_t* nameIndex, uint8_t* commentScope, uint32_t* commentIndex,
                         uint8_t* typeScope, uint16_t* typeIndex) noexcept {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        // Tested before the member is looked up: a text buffer without a length has no known
        // capacity, so it is refused rather than written to.
        if (name && !nameLength)
            return VESK_ERR_BAD_PARAMETER;
        const M* m = find(*d, profile, member);
        if (!m)
            return VESK_ERR_NOT_FOUND;
        put(mandatory, m->mandatory ? 1 : 0);
        putRef(m->ns, nameScope, nameIndex);
        putRef(m->cs, commentScope, commentIndex);
        put(typeScope, m->typeScope);
        put(typeIndex, m->typeIndex);
        // The name goes out last and its code is the call's result: if putText fails, the other
        // outputs are already set.
        return putText(m->name, name, nameLength);
    });
}

template <typename M>
VeskErrorCode memberNumber(VeskFileHandle file, uint16_t profile, uint16_t member,
                           const M* (*find)(const Document&, uint16_t, uint16_t),
                           uint16_t* number) noexcept {
    // Turns a place in the list into the number stored with the member; the two need not be equal.
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        const M* m = find(*d, profile, member);
        if (!m)
            return VESK_ERR_NOT_FOUND;
        put(number, m->number);
        return VESK_OK;
    });
}

// Null after a select call that found nothing. The pointer leads into the document of the same
// file object, so it belongs to this handle and must not outlive it.
const EnumSet* selectedEnum(const FileObj& f) {
    return f.selected;
}

}  // namespace

extern "C" {

// ---- Catalogs ----

DORVAN_API VeskErrorCode VeskOpenCatalog(const char* folder, uint8_t mode,
                                         VeskCatalogHandle* catalog) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // Both pointers are needed: without a place for the handle the caller could not close the
        // catalog again.
        if (!folder || !catalog)
            return VESK_ERR_BAD_PARAMETER;
        CatalogObj obj;
        if (VeskErrorCode rc = openCatalog(folder, mode, obj.cat))
            return rc;
        // Moved, since a catalog cannot be copied: its resolved folders point into its own tables.
        // The caller's handle is written only once the library has accepted the object.
        uint32_t h = lib.add(std::move(obj));
        if (h == 0)
            return VESK_ERR_INTERNAL;
        *catalog = h;
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskCatalogRefresh(VeskCatalogHandle catalog) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        CatalogObj* c = lib.get<CatalogObj>(catalog);
        if (!c)
            return VESK_ERR_BAD_PARAMETER;
        // Mode 0 is the writing mode and 1 the reading one. The test comes before refreshCatalog
        // because that rewrites vesk.cat on the disk.
        if (c->cat.mode != 0)
            return detailed(VESK_ERR_ACCESS_DENIED,
                            "The catalog of " + shownPath(c->cat.folder) +
                                " is open to read only: a refresh needs it opened to write.");
        return refreshCatalog(c->cat);
    });
}

DORVAN_API VeskErrorCode VeskCloseCatalog(VeskCatalogHandle catalog) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // The lookup is by type: the handle of an open file or a tree is refused here and stays
        // open.
        if (!lib.get<CatalogObj>(catalog))
            return VESK_ERR_BAD_PARAMETER;
        lib.remove(catalog);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetCatalogInfo(VeskCatalogHandle catalog, uint16_t* totalFiles,
                                            uint16_t* folders, uint16_t* languageFiles,
                                            uint16_t* typeFiles, uint16_t* profileFiles,
                                            uint16_t* formatFiles) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        CatalogObj* c = lib.get<CatalogObj>(catalog);
        if (!c)
            return VESK_ERR_BAD_PARAMETER;
        // One slot for each kind from 0 to 5, indexed by the file's kind without a test, so the
        // listed files must have a kind in that range. A further kind would need a longer array.
        uint16_t counts[6] = {};
        for (const CatalogFile& f : c->cat.files())
            ++counts[f.kind];
        // The outputs have 16 bits; kMaxCatalogFiles, 65535, is the largest file count they can
        // hold.
        put(totalFiles, static_cast<uint16_t>(c->cat.files().size()));
        put(folders, static_cast<uint16_t>(c->cat.folderCount()));
        put(languageFiles, counts[VESK_FILE_LANGUAGE]);
        put(typeFiles, counts[VESK_FILE_TYPE]);
        put(profileFiles, counts[VESK_FILE_FPT]);
        put(formatFiles, counts[VESK_FILE_FORMAT]);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskCatalogGetDir(VeskCatalogHandle catalog, uint16_t index, char* path,
                                           uint32_t* length) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        CatalogObj* c = lib.get<CatalogObj>(catalog);
        if (!c || (path && !length))
            return VESK_ERR_BAD_PARAMETER;
        // Folders are numbered from 1, as in CatalogFile::folder. Index 1 asks for folderPath(0),
        // and index 0 is refused before the subtraction.
        if (index < 1 || index > c->cat.folderCount())
            return VESK_ERR_NOT_FOUND;
        // A folder is resolved on the disk when first asked for, so this call may touch the file
        // system while the count of folders does not.
        return putText(c->cat.folderPath(index - 1u), path, length);
    });
}

DORVAN_API VeskErrorCode VeskCatalogGetFile(VeskCatalogHandle catalog, VeskFileType kind,
                                            uint16_t index, uint8_t* scope,
                                            VeskByteArray* programId, uint16_t* folder,
                                            uint16_t* dataMajor, uint8_t* dataMinor,
                                            uint32_t* modified, char* path, uint32_t* length) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        CatalogObj* c = lib.get<CatalogObj>(catalog);
        if (!c || kind > VESK_FILE_FORMAT || (path && !length))
            return VESK_ERR_BAD_PARAMETER;
        // The index counts among the files of the kind asked for: kind 0 with index 3 is the third
        // file of the whole list, while a type kind with index 3 is the third type file. An index
        // past the end gives null, as does index 0 without asking the catalog.
        const CatalogFile* found = index < 1 ? nullptr : c->cat.fileOfKind(kind, index - 1u);
        if (!found)
            return VESK_ERR_NOT_FOUND;
        const CatalogFile& f = *found;
        put(scope, f.scope);
        // The array is made before the path is written, so a caller owns it also when putText then
        // returns an error.
        if (programId)
            *programId = lib.newArray(catalog, f.pid.data(), f.pid.size());
        put(folder, f.folder);
        put(dataMajor, f.dataMajor);
        put(dataMinor, f.dataMinor);
        put(modified, f.mtime);
        // A catalog's walk asks for every file in turn: the path is made in room kept under
        // the library's lock from one file to the next.
        static std::string room;
        return putText(c->cat.pathOf(f, room), path, length);
    });
}

DORVAN_API VeskErrorCode VeskSearchCatalog(VeskCatalogHandle catalog, const uint8_t* programId,
                                           uint8_t scope, VeskFileType kind, uint16_t start,
                                           char* path, uint32_t* length, uint16_t* position,
                                           uint32_t* hasFormat) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        CatalogObj* c = lib.get<CatalogObj>(catalog);
        // Scopes above 6 are refused as a bad parameter, before a search that could only answer
        // "not found".
        if (!c || !programId || kind > VESK_FILE_FORMAT || scope > 6 || (path && !length))
            return VESK_ERR_BAD_PARAMETER;
        // `start` is a 0-based position among the files of that kind, and the search includes it.
        const size_t i = c->cat.firstMatch(kind, programId, scope, start);
        if (i == SIZE_MAX)
            return VESK_ERR_NOT_FOUND;
        // The reported position is 1-based, which makes it the next `start` as it stands. A match
        // at 0-based position 4 is reported as 5, and a search from 5 goes on with the file after
        // it.
        put(position, static_cast<uint16_t>(i + 1));
        // Looks through the format files from their beginning, whatever `start` was. It tells
        // whether one matches the same program ID and scope, but not which one. The search is
        // skipped when the caller does not ask.
        if (hasFormat)
            *hasFormat =
                c->cat.firstMatch(VESK_FILE_FORMAT, programId, scope, 0) != SIZE_MAX ? 1u : 0u;
        // The formatter searches for every type it binds: the path is made in room kept under
        // the library's lock from one search to the next.
        static std::string room;
        // `i` came from a search of the same kind, so fileOfKind finds a file for it and the
        // pointer needs no test.
        return putText(c->cat.pathOf(*c->cat.fileOfKind(kind, i), room), path, length);
    });
}

// ---- Resource files ----

DORVAN_API VeskErrorCode VeskOpenFile(const char* path, VeskFileType kind, uint32_t, uint32_t mode,
                                      VeskFileHandle* file) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // VESK_FILE_ANY passes this test: the caller need not know what kind of file it opens.
        if (!path || !file || kind > VESK_FILE_FORMAT || mode > 1)
            return VESK_ERR_BAD_PARAMETER;
        // Catalogs have their own call, VeskOpenCatalog, and their own kind of object.
        if (kind == VESK_FILE_CATALOG)
            return VESK_ERR_WRONG_FILE_TYPE;
        std::shared_ptr<const Document> doc;
        std::string why;
        // `why` is filled when the fault lies in a record. Its text is then stored under the code,
        // where VeskGetDRFAPIErrorString finds it. An empty `why` leaves just the code and a
        // detail kept by the guard.
        if (VeskErrorCode rc = loadSharedDocument(path, kind, doc, &why))
            return why.empty() ? rc : lib.keepFault(rc, recordErrorText(rc, why));
        // Each opening gets a file object of its own, so flags and the selected enumeration are
        // per handle, while the constant document behind them may be shared between openings.
        FileObj f;
        f.doc = std::move(doc);
        uint32_t h = lib.add(std::move(f));
        if (h == 0)
            return VESK_ERR_INTERNAL;
        *file = h;
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskCloseFile(uint32_t handle) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // Accepts file and catalog handles alike, so this call closes a catalog as
        // VeskCloseCatalog does. Handles of trees and string services are refused.
        if (!lib.get<FileObj>(handle) && !lib.get<CatalogObj>(handle))
            return VESK_ERR_BAD_PARAMETER;
        lib.remove(handle);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskEnableExtendedSNVTID(VeskFileHandle file) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        FileObj* f;
        if (VeskErrorCode rc = fileOf(lib, file, f))
            return rc;
        f->extendedIds = true;
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskExtendedDataTypeAware(VeskFileHandle file, uint32_t level) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        FileObj* f;
        if (VeskErrorCode rc = fileOf(lib, file, f))
            return rc;
        // The shift below needs a small level: with 15 to 18 it sets one of the bits 15 to 18, for
        // example 0x8000 for level 15. Declarations add up, and an earlier level is not cleared by
        // a later one.
        if (level < 15 || level > 18)
            return VESK_ERR_BAD_PARAMETER;
        // Every kind is always presented as stored; the declaration is only recorded.
        f->awareLevels |= 1u << level;
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFileVersion(VeskFileHandle file, uint8_t* formatMajor,
                                            uint8_t* formatMinor, uint16_t* dataMajor,
                                            uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                            uint8_t* day, uint8_t* hour, uint8_t* minute,
                                            uint8_t* second, uint8_t* scope,
                                            VeskByteArray* programId) {
    return withDoc(file, VESK_FILE_ANY, [&](Library& lib, const Document* d) -> VeskErrorCode {
        // Works on an open file of whatever kind, as the version, date, scope and program ID stand
        // in the head that documents share.
        putVersion(d->head, formatMajor, formatMinor, dataMajor, dataMinor, year, month, day, hour,
                   minute, second, scope);
        if (programId)
            *programId = lib.newArray(file, d->head.pid.data(), d->head.pid.size());
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFileHdrInfo(VeskFileHandle file, uint8_t* flag, char* title,
                                            uint32_t* titleLength, char* note, uint32_t* noteLength,
                                            char* url, uint32_t* urlLength, uint8_t* descScope,
                                            uint32_t* descIndex, uint8_t* creatorScope,
                                            uint32_t* creatorIndex) {
    return withDoc(file, VESK_FILE_ANY, [&](Library&, const Document* d) -> VeskErrorCode {
        // All three pairs are tested before the first output is written, so a refused call changes
        // nothing.
        if ((title && !titleLength) || (note && !noteLength) || (url && !urlLength))
            return VESK_ERR_BAD_PARAMETER;
        put(flag, d->head.flag);
        putRef(d->head.desc, descScope, descIndex);
        putRef(d->head.creator, creatorScope, creatorIndex);
        Texts t;
        // Each text has its own buffer and length. When the title fails, the note and the address
        // text are still written and the title's code is returned.
        t.add(putText(d->head.title, title, titleLength));
        t.add(putText(d->head.note, note, noteLength));
        t.add(putText(d->head.url, url, urlLength));
        return t.rc;
    });
}

DORVAN_API VeskErrorCode VeskGetTypeFileInfo(VeskFileHandle file, uint8_t* formatMajor,
                                             uint8_t* formatMinor, uint16_t* dataMajor,
                                             uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                             uint8_t* day, uint8_t* hour, uint8_t* minute,
                                             uint8_t* second, uint8_t* scope, uint8_t* descScope,
                                             uint32_t* descIndex, uint8_t* creatorScope,
                                             uint32_t* creatorIndex, uint16_t* nvtCount,
                                             uint16_t* cptCount, uint16_t* enumCount) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        putHeader(d->head, formatMajor, formatMinor, dataMajor, dataMinor, year, month, day, hour,
                  minute, second, scope, descScope, descIndex, creatorScope, creatorIndex);
        // These are the highest indexes, deleted records included, and not numbers of live
        // records. A caller runs from 1 to the value and asks VeskValidateNVT, VeskValidateCPT or
        // VeskValidateEnumSet which indexes are live.
        put(nvtCount, highestIndex(d->nvts));
        put(cptCount, highestIndex(d->cpts));
        put(enumCount, highestIndex(d->enums));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTFileInfo(VeskFileHandle file, uint8_t* formatMajor,
                                            uint8_t* formatMinor, uint16_t* dataMajor,
                                            uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                            uint8_t* day, uint8_t* hour, uint8_t* minute,
                                            uint8_t* second, uint8_t* scope, uint8_t* descScope,
                                            uint32_t* descIndex, uint8_t* creatorScope,
                                            uint32_t* creatorIndex, uint16_t* profileCount) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        putHeader(d->head, formatMajor, formatMinor, dataMajor, dataMinor, year, month, day, hour,
                  minute, second, scope, descScope, descIndex, creatorScope, creatorIndex);
        // The upper bound for a loop over profiles; VeskValidateFPT tells which of them are live.
        put(profileCount, highestIndex(d->profiles));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskValidateNVT(VeskFileHandle file, uint16_t index) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        // Makes no tree, so it is the cheap test for a loop over indexes: a gap and a deleted
        // record both give VESK_ERR_NOT_FOUND.
        return liveAt(d->nvts, index) ? VESK_OK : VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskValidateCPT(VeskFileHandle file, uint16_t index) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        return liveAt(d->cpts, index) ? VESK_OK : VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskValidateEnumSet(VeskFileHandle file, uint16_t index) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        return liveAt(d->enums, index) ? VESK_OK : VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskValidateFPT(VeskFileHandle file, uint16_t index) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        // The same test for profiles, with the kind of file changed to match.
        return liveAt(d->profiles, index) ? VESK_OK : VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskSupportedFormats(VeskFileType kind, uint8_t* lowest,
                                              uint8_t* highest) {
    return guarded([&](Library&) -> VeskErrorCode {
        // Left uninitialised: each case sets both or leaves the function, and a new case has to do
        // the same. VESK_FILE_ANY has no range of its own and falls to the default.
        uint8_t lo, hi;
        switch (kind) {
            case VESK_FILE_LANGUAGE:
            case VESK_FILE_TYPE:
            case VESK_FILE_FPT:
                // The range rewriteFile accepts as a target version, so a caller can ask here
                // before it converts.
                lo = kResourceFormatMin;
                hi = kResourceFormatMax;
                break;
            case VESK_FILE_CATALOG:
                lo = kCatalogFormatMin;
                hi = kCatalogFormatMax;
                break;
            case VESK_FILE_FORMAT:
                // Format files have a single version, so both ends of the range are 1.
                lo = hi = 1;
                break;
            default:
                return VESK_ERR_BAD_PARAMETER;
        }
        put(lowest, lo);
        put(highest, hi);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskConvertFile(const char* source, const char* target, uint8_t version,
                                         uint32_t overwrite) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        if (!source || !target)
            return VESK_ERR_BAD_PARAMETER;
        std::string why;
        // The `false` selects converting and not purging, so `version` is checked against the
        // range the library writes.
        VeskErrorCode rc = rewriteFile(source, target, version, false, overwrite != 0, why);
        return why.empty() ? rc : lib.keepFault(rc, recordErrorText(rc, why));
    });
}

DORVAN_API VeskErrorCode VeskPurgeFile(const char* source, const char* target, uint32_t overwrite) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        if (!source || !target)
            return VESK_ERR_BAD_PARAMETER;
        std::string why;
        // The 0 is no real version: with `purge` set, rewriteFile neither checks nor writes it,
        // and the file stays in its own format version.
        VeskErrorCode rc = rewriteFile(source, target, 0, true, overwrite != 0, why);
        // As when a file is opened, a source refused for one of its records has its text stored
        // under the code for a later request.
        return why.empty() ? rc : lib.keepFault(rc, recordErrorText(rc, why));
    });
}

// ---- Types ----

DORVAN_API VeskErrorCode VeskGetNVT(VeskFileHandle file, uint16_t index, VeskTypeTree* tree) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        const Nvt* t = liveAt(d->nvts, index);
        if (!t)
            return VESK_ERR_NOT_FOUND;
        // The tree is made under the file's handle; VeskFreeTypeTree gives it back before that.
        return newTree(lib, file, t->root, tree);
    });
}

DORVAN_API VeskErrorCode VeskGetNVTByName(VeskFileHandle file, const char* name, uint16_t* index,
                                          VeskTypeTree* tree) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        if (!name)
            return VESK_ERR_BAD_PARAMETER;
        const Nvt* t = liveNamed(d->nvts, d->nvtNames, name);
        if (!t)
            return VESK_ERR_NOT_FOUND;
        // Written before the tree is made. With a null `tree` the call is a plain lookup from name
        // to index and leaves nothing to free.
        put(index, t->index);
        return newTree(lib, file, t->root, tree);
    });
}

DORVAN_API VeskErrorCode VeskGetNVTObsolete(VeskFileHandle file, uint16_t index,
                                            uint8_t* obsolete) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        const Nvt* t = liveAt(d->nvts, index);
        if (!t)
            return VESK_ERR_NOT_FOUND;
        put(obsolete, static_cast<uint8_t>(t->obsolete ? 1 : 0));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetCPT(VeskFileHandle file, uint16_t index, VeskTypeTree* tree,
                                    int32_t* inheriting, VeskByteArray* minimum,
                                    VeskByteArray* maximum, VeskByteArray* defaultValue,
                                    uint16_t* length) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        const Cpt* c = liveAt(d->cpts, index);
        if (!c)
            return VESK_ERR_NOT_FOUND;
        // The null pointer and `false` go together: this call has no output for the invalid value,
        // and so its size is not reported as the length either.
        return cptOut(lib, file, *c, tree, inheriting, minimum, maximum, defaultValue, nullptr,
                      false, length);
    });
}

DORVAN_API VeskErrorCode VeskGetCPTByName(VeskFileHandle file, const char* name, uint16_t* index,
                                          VeskTypeTree* tree, int32_t* inheriting,
                                          VeskByteArray* minimum, VeskByteArray* maximum,
                                          VeskByteArray* defaultValue, uint16_t* length) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        if (!name)
            return VESK_ERR_BAD_PARAMETER;
        const Cpt* c = liveNamed(d->cpts, d->cptNames, name);
        if (!c)
            return VESK_ERR_NOT_FOUND;
        // Taken from the record found, since the caller knows only the name; later calls by index
        // can use it.
        put(index, c->index);
        return cptOut(lib, file, *c, tree, inheriting, minimum, maximum, defaultValue, nullptr,
                      false, length);
    });
}

DORVAN_API VeskErrorCode VeskGetCPTEx(VeskFileHandle file, uint16_t index, VeskTypeTree* tree,
                                      int32_t* inheriting, VeskByteArray* minimum,
                                      VeskByteArray* maximum, VeskByteArray* defaultValue,
                                      VeskByteArray* invalid, uint16_t* length) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        const Cpt* c = liveAt(d->cpts, index);
        if (!c)
            return VESK_ERR_NOT_FOUND;
        // With `true` the invalid value is written and takes part in the length, after minimum,
        // maximum and default.
        return cptOut(lib, file, *c, tree, inheriting, minimum, maximum, defaultValue, invalid,
                      true, length);
    });
}

DORVAN_API VeskErrorCode VeskGetCPTByNameEx(VeskFileHandle file, const char* name, uint16_t* index,
                                            VeskTypeTree* tree, int32_t* inheriting,
                                            VeskByteArray* minimum, VeskByteArray* maximum,
                                            VeskByteArray* defaultValue, VeskByteArray* invalid,
                                            uint16_t* length) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library& lib, const Document* d) -> VeskErrorCode {
        if (!name)
            return VESK_ERR_BAD_PARAMETER;
        const Cpt* c = liveNamed(d->cpts, d->cptNames, name);
        if (!c)
            return VESK_ERR_NOT_FOUND;
        put(index, c->index);
        // Differs from VeskGetCPTEx only in the way the record is found.
        return cptOut(lib, file, *c, tree, inheriting, minimum, maximum, defaultValue, invalid,
                      true, length);
    });
}

DORVAN_API VeskErrorCode VeskGetCPTObsolete(VeskFileHandle file, uint16_t index,
                                            uint8_t* obsolete) {
    return withDoc(file, VESK_FILE_TYPE, [&](Library&, const Document* d) -> VeskErrorCode {
        const Cpt* c = liveAt(d->cpts, index);
        if (!c)
            return VESK_ERR_NOT_FOUND;
        put(obsolete, static_cast<uint8_t>(c->obsolete ? 1 : 0));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskApplyValOverride(VeskTypeTree tree, VeskByteArray minimum,
                                              VeskByteArray maximum) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        TreeObj* t = treeOf(lib, tree);
        if (!t)
            return VESK_ERR_BAD_PARAMETER;
        // A null array means that the caller does not override that bound. A given array is looked
        // up in the library, and only known ones are read.
        const ArrayObj* lo = minimum ? lib.array(minimum) : nullptr;
        const ArrayObj* hi = maximum ? lib.array(maximum) : nullptr;
        // Tells "not given" from "given but unknown": both leave `lo` or `hi` null, but the second
        // is an error. It is tested before the tree is touched, so one bad array leaves both
        // bounds as they were.
        if ((minimum && !lo) || (maximum && !hi))
            return VESK_ERR_BAD_PARAMETER;
        // Read where they lie: the caller's arrays stay as they are.
        const std::span<const uint8_t> loBytes =
            lo ? std::span<const uint8_t>(lo->data.get(), lo->length) : std::span<const uint8_t>();
        const std::span<const uint8_t> hiBytes =
            hi ? std::span<const uint8_t>(hi->data.get(), hi->length) : std::span<const uint8_t>();
        // A null pointer says that a bound was not given, whereas an array of length 0 arrives as
        // a span with no bytes. The spans view the caller's arrays and live until this function
        // returns.
        t->tree->applyOverride(lo ? &loBytes : nullptr, hi ? &hiBytes : nullptr);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskScanTypeTree(VeskTypeTree tree, uint16_t* size, uint32_t* nodes) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        TreeObj* t = treeOf(lib, tree);
        if (!t)
            return VESK_ERR_BAD_PARAMETER;
        // Puts the walk back to its beginning, which is why a scan comes before a fresh series of
        // VeskReadTypeTreeNode calls. A scan in the middle of a walk gives up the place reached.
        t->tree->reset();
        put(size, t->tree->size());
        if (nodes)  // counting walks the whole tree: only for a caller that asks
            *nodes = t->tree->nodeCount();
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskReadTypeTreeNode(VeskTypeTree tree, uint32_t* kind, uint16_t* offset,
                                              uint16_t* size, char* name, uint32_t* nameLength,
                                              uint8_t* nameScope, uint32_t* nameIndex,
                                              uint8_t* commentScope, uint32_t* commentIndex,
                                              uint8_t* unitScope, uint32_t* unitIndex) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        TreeObj* t = treeOf(lib, tree);
        if (!t || (name && !nameLength))
            return VESK_ERR_BAD_PARAMETER;
        // The walk moves first and the node it reaches is then described, so the first call after
        // a scan reads the first node. At the end VESK_ERR_WALK_COMPLETE is returned and no output
        // is written.
        if (!t->tree->next())
            return VESK_ERR_WALK_COMPLETE;
        // The offset and the name come from the step, and the kind, size and text references from
        // the node.
        const TypeTree::Step& s = *t->tree->current();
        put(kind, s.node->kind);
        put(offset, static_cast<uint16_t>(s.offset));
        put(size, s.node->size);
        putRef(s.node->ns, nameScope, nameIndex);
        putRef(s.node->cs, commentScope, commentIndex);
        putRef(s.node->us, unitScope, unitIndex);
        // The walk has already moved when this fails: a repeated call reads the next node and not
        // the same one. The outputs above are set in either case.
        if (VeskErrorCode rc = putText(s.name, name, nameLength))
            return rc;
        // This is the code for a node read with success. A caller loops while it gets this code,
        // ends at VESK_ERR_WALK_COMPLETE and takes another code for a failure.
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskFindTypeTreeNode(VeskTypeTree tree, uint32_t from, const char* path) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        TreeObj* t = treeOf(lib, tree);
        // No other starting point than 0 is accepted for the search.
        if (!t || from != 0 || !path)
            return VESK_ERR_BAD_PARAMETER;
        // The code is the tree's own and is passed on unchanged, like the walk codes of the other
        // tree calls.
        return t->tree->find(path);
    });
}

DORVAN_API VeskErrorCode VeskGetScalarDetails(VeskTypeTree tree, int32_t* minimum, int32_t* maximum,
                                              int16_t* a, int16_t* b, int16_t* c) {
    return withDetail(tree, fitsScalar, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // The limits are cut to 32 bits by low32. For a node whose limits need more,
        // VeskGetScalar64Details gives them whole.
        put(minimum, low32(s->node->min));
        put(maximum, low32(s->node->max));
        put(a, s->node->a);
        put(b, s->node->b);
        put(c, s->node->c);
        // As with VeskReadTypeTreeNode, this code means success. VESK_OK is not returned by the
        // detail calls.
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetScalarInvalidValue(VeskTypeTree tree, uint8_t* hasInvalid,
                                                   int32_t* invalid) {
    return withDetail(tree, fitsScalar, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        put(hasInvalid, static_cast<uint8_t>(s->node->hasInvalid ? 1 : 0));
        // Without an invalid value the output is 0, which could also be a real one. `hasInvalid`
        // tells the two cases apart.
        put(invalid, s->node->hasInvalid ? low32(s->node->invalid) : 0);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetScalar64Details(VeskTypeTree tree, int64_t* minimum,
                                                int64_t* maximum, int16_t* a, int16_t* b,
                                                int16_t* c) {
    return withDetail(tree, fitsScalar, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // Accepts the same kinds as VeskGetScalarDetails, so a caller can use this one for scalars
        // of whatever width.
        put(minimum, s->node->min);
        put(maximum, s->node->max);
        put(a, s->node->a);
        put(b, s->node->b);
        put(c, s->node->c);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetScalar64InvalidValue(VeskTypeTree tree, uint8_t* hasInvalid,
                                                     int64_t* invalid) {
    return withDetail(tree, fitsScalar, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        put(hasInvalid, static_cast<uint8_t>(s->node->hasInvalid ? 1 : 0));
        // Zero stands for "none" here too, so `hasInvalid` has to be read first.
        put(invalid, s->node->hasInvalid ? s->node->invalid : int64_t{0});
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetEnumDetails(VeskTypeTree tree, uint8_t* scope, uint16_t* index,
                                            int32_t* minimum, int32_t* maximum) {
    return withDetail(tree, fitsEnum, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // The scope and index come from the same two node fields that VeskGetReferenceDetails
        // reads: they refer to a record elsewhere and do not hold the enumeration itself.
        put(scope, s->node->refScope);
        put(index, s->node->refIndex);
        put(minimum, low32(s->node->min));
        put(maximum, low32(s->node->max));
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetArrayDetails(VeskTypeTree tree, uint32_t mode, uint16_t* count) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // Tested before the tree, so a bad mode is reported even when the current node is no
        // array.
        if (mode > 1)
            return VESK_ERR_BAD_PARAMETER;
        const TypeTree::Step* s;
        if (VeskErrorCode rc = detailNode(lib, tree, fitsArray, s))
            return rc;
        put(count, s->node->count);
        // The mode is set on the tree, which withDetail does not hand to its body; this is why the
        // call is written out. The second lookup cannot fail, since detailNode found the tree
        // under the same lock. Nothing is set when the current node is no array.
        treeOf(lib, tree)->tree->setArrayMode(mode);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetStructUnionDetails(VeskTypeTree tree, uint16_t* count) {
    return withDetail(tree, fitsAggregate, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // Counts direct children only. A structure of two fields, one of which is a structure of
        // three, gives 2.
        put(count, static_cast<uint16_t>(s->node->children.size()));
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetBitfieldDetails(VeskTypeTree tree, uint8_t* width,
                                                uint8_t* bitOffset, int32_t* isSigned,
                                                int32_t* minimum, int32_t* maximum, int16_t* a,
                                                int16_t* b, int16_t* c) {
    return withDetail(tree, fitsBitfield, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        put(width, s->node->width);
        put(bitOffset, s->node->bit);
        // Decides how the limits are to be read: low32 gives the limits' low bits as a signed
        // number, whether or not the field is signed.
        put(isSigned, s->node->isSigned ? 1 : 0);
        put(minimum, low32(s->node->min));
        put(maximum, low32(s->node->max));
        put(a, s->node->a);
        put(b, s->node->b);
        put(c, s->node->c);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetFloatDetails(VeskTypeTree tree, float* minimum, float* maximum) {
    return withDetail(tree, fitsFloat, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // Narrowed to float here, while VeskGetDoubleFloatDetails gives the same two node fields
        // unconverted.
        put(minimum, static_cast<float>(s->node->fmin));
        put(maximum, static_cast<float>(s->node->fmax));
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetDoubleFloatDetails(VeskTypeTree tree, double* minimum,
                                                   double* maximum) {
    return withDetail(tree, fitsDouble, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        put(minimum, s->node->fmin);
        put(maximum, s->node->fmax);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGetReferenceDetails(VeskTypeTree tree, uint8_t* scope,
                                                 uint16_t* index) {
    return withDetail(tree, fitsReference, [&](Library&, const TypeTree::Step* s) -> VeskErrorCode {
        // These tell the caller which record to fetch. Its tree can then be put in with
        // VeskGraftReference.
        put(scope, s->node->refScope);
        put(index, s->node->refIndex);
        return VESK_ERR_WALK_INCOMPLETE;
    });
}

DORVAN_API VeskErrorCode VeskGraftReference(VeskTypeTree tree, VeskTypeTree referenced) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        TreeObj* t = treeOf(lib, tree);
        TreeObj* r = treeOf(lib, referenced);
        // A tree cannot be grafted into itself: the removal below would take away the tree just
        // changed.
        if (!t || !r || tree == referenced)
            return VESK_ERR_BAD_PARAMETER;
        // When the graft is refused, the referenced tree stays with the caller, who still has to
        // free it.
        if (VeskErrorCode rc = t->tree->graft(r->tree->root()))
            return rc;
        // A successful graft uses up the second tree: its handle is no longer valid and must not
        // be freed again. The removal has to follow the graft, which reads that tree's root.
        lib.remove(referenced);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskFreeTypeTree(VeskTypeTree tree) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // The handle must be one of a tree, so a file cannot be closed through this call by
        // mistake.
        if (!treeOf(lib, tree))
            return VESK_ERR_BAD_PARAMETER;
        lib.remove(tree);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskFreeByteArray(VeskByteArray array) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        // A null array is refused before the library is asked, and an array the library does not
        // free gives the same code.
        return array && lib.freeArray(array) ? VESK_OK : VESK_ERR_BAD_PARAMETER;
    });
}

// ---- Enumerations ----

DORVAN_API VeskErrorCode VeskSelectEnumSet(VeskFileHandle file, uint16_t index, char* name,
                                           uint32_t* nameLength, char* headerFile,
                                           uint32_t* memberCount) {
    return withDocFile(file, VESK_FILE_TYPE,
                       [&](Library&, const Document* d, FileObj* f) -> VeskErrorCode {
                           if (name && !nameLength)
                               return VESK_ERR_BAD_PARAMETER;
                           const EnumSet* e = liveAt(d->enums, index);
                           // Stored before the result is tested: a select that finds nothing also
                           // clears the former selection, and the member calls then answer
                           // VESK_ERR_NOT_SELECTED instead of reading from the old set. A refused
                           // parameter above leaves the former selection alone.
                           f->selected = e;
                           if (!e)
                               return VESK_ERR_NOT_FOUND;
                           // The header buffer has no length of its own: it gets the name buffer's
                           // capacity.
                           if (headerFile && nameLength) {
                               // A copy, because putText gets a pointer to the length and may
                               // change it, while the name below still needs the caller's value.
                               uint32_t cap = *nameLength;
                               putText(e->headerFile, headerFile, &cap);
                           }
                           put(memberCount, static_cast<uint32_t>(e->members.size()));
                           return putText(e->name, name, nameLength);
                       });
}

DORVAN_API VeskErrorCode VeskSelectEnumSetByTag(VeskFileHandle file, const char* tag,
                                                uint16_t* index) {
    return withDocFile(file, VESK_FILE_TYPE,
                       [&](Library&, const Document* d, FileObj* f) -> VeskErrorCode {
                           if (!tag)
                               return VESK_ERR_BAD_PARAMETER;
                           const EnumSet* e = liveNamed(d->enums, d->enumNames, tag);
                           // As in VeskSelectEnumSet, an unknown tag clears the selection.
                           f->selected = e;
                           if (!e)
                               return VESK_ERR_NOT_FOUND;
                           put(index, e->index);
                           return VESK_OK;
                       });
}

DORVAN_API VeskErrorCode VeskGetEnumMemberCount(VeskFileHandle file, uint16_t* count) {
    return withDocFile(file, VESK_FILE_TYPE,
                       [&](Library&, const Document*, FileObj* f) -> VeskErrorCode {
                           const EnumSet* e = selectedEnum(*f);
                           // The member calls take no set index: one of the two select calls must
                           // have succeeded on this same handle first.
                           if (!e)
                               return VESK_ERR_NOT_SELECTED;
                           put(count, static_cast<uint16_t>(e->members.size()));
                           return VESK_OK;
                       });
}

DORVAN_API VeskErrorCode VeskGetEnumMemberByIndex(VeskFileHandle file, uint16_t member,
                                                  int8_t* value, char* name, uint32_t* nameLength,
                                                  uint8_t* commentScope, uint32_t* commentIndex) {
    return withDocFile(file, VESK_FILE_TYPE,
                       [&](Library&, const Document*, FileObj* f) -> VeskErrorCode {
                           if (name && !nameLength)
                               return VESK_ERR_BAD_PARAMETER;
                           const EnumSet* e = selectedEnum(*f);
                           if (!e)
                               return VESK_ERR_NOT_SELECTED;
                           // Members are asked for by their 1-based place in the set, so 1 is the
                           // first and 0 is refused before the subtraction.
                           if (member < 1 || member > e->members.size())
                               return VESK_ERR_NOT_FOUND;
                           const EnumMember& m = e->members[member - 1];
                           put(value, m.value);
                           putRef(m.cs, commentScope, commentIndex);
                           return putText(m.name, name, nameLength);
                       });
}

DORVAN_API VeskErrorCode VeskGetEnumMember(VeskFileHandle file, int32_t value, char* name,
                                           uint32_t* nameLength, uint8_t* commentScope,
                                           uint32_t* commentIndex) {
    return withDocFile(file, VESK_FILE_TYPE,
                       [&](Library&, const Document*, FileObj* f) -> VeskErrorCode {
                           if (name && !nameLength)
                               return VESK_ERR_BAD_PARAMETER;
                           const EnumSet* e = selectedEnum(*f);
                           if (!e)
                               return VESK_ERR_NOT_SELECTED;
                           // Looks the member up by its value and not by its place, so 0 and
                           // negative numbers are ordinary input here.
                           const EnumMember* m = e->withValue(value);
                           if (!m)
                               return VESK_ERR_NOT_FOUND;
                           putRef(m->cs, commentScope, commentIndex);
                           return putText(m->name, name, nameLength);
                       });
}

// ---- Functional profiles ----

DORVAN_API VeskErrorCode VeskGetFPT(VeskFileHandle file, uint16_t profile, uint16_t* key,
                                    char* name, uint32_t* nameLength, uint8_t* nameScope,
                                    uint32_t* nameIndex, uint8_t* commentScope,
                                    uint32_t* commentIndex, uint8_t* nvCountA, uint8_t* nvCountB,
                                    uint8_t* cpCountA, uint8_t* cpCountB, uint8_t* principal) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        if (name && !nameLength)
            return VESK_ERR_BAD_PARAMETER;
        const Profile* p = liveAt(d->profiles, profile);
        if (!p)
            return VESK_ERR_NOT_FOUND;
        // Written before the name, so the key and the counts are there even when putText returns
        // an error.
        put(key, p->key);
        putProfile(*p, nameScope, nameIndex, commentScope, commentIndex, nvCountA, nvCountB,
                   cpCountA, cpCountB, principal);
        return putText(p->name, name, nameLength);
    });
}

DORVAN_API VeskErrorCode VeskGetFPTByKey(VeskFileHandle file, uint16_t key, uint16_t* profile,
                                         char* name, uint32_t* nameLength, uint8_t* nameScope,
                                         uint32_t* nameIndex, uint8_t* commentScope,
                                         uint32_t* commentIndex, uint8_t* nvCountA,
                                         uint8_t* nvCountB, uint8_t* cpCountA, uint8_t* cpCountB,
                                         uint8_t* principal) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        if (name && !nameLength)
            return VESK_ERR_BAD_PARAMETER;
        // There is no table for keys, so the records are walked in rising index order and the
        // first live one wins. With the same key at index 2, deleted, and at index 4, the result
        // is profile 4.
        for (const auto& [index, p] : d->profiles) {
            if (p.deleted || p.key != key)
                continue;
            put(profile, p.index);
            putProfile(p, nameScope, nameIndex, commentScope, commentIndex, nvCountA, nvCountB,
                       cpCountA, cpCountB, principal);
            return putText(p.name, name, nameLength);
        }
        return VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTByName(VeskFileHandle file, const char* name, uint16_t* profile,
                                          uint16_t* key, uint8_t* nameScope, uint32_t* nameIndex,
                                          uint8_t* commentScope, uint32_t* commentIndex,
                                          uint8_t* nvCountA, uint8_t* nvCountB, uint8_t* cpCountA,
                                          uint8_t* cpCountB, uint8_t* principal) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        if (!name)
            return VESK_ERR_BAD_PARAMETER;
        // Uses the name table, so no walk is needed, unlike the lookup by key.
        const Profile* p = liveNamed(d->profiles, d->profileNames, name);
        if (!p)
            return VESK_ERR_NOT_FOUND;
        put(profile, p->index);
        put(key, p->key);
        putProfile(*p, nameScope, nameIndex, commentScope, commentIndex, nvCountA, nvCountB,
                   cpCountA, cpCountB, principal);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTInherit(VeskFileHandle file, uint16_t profile,
                                           uint8_t* inheriting) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        const Profile* p = liveAt(d->profiles, profile);
        if (!p)
            return VESK_ERR_NOT_FOUND;
        // An `inherit` flag is given out as 1 or 0; a missing profile is an error and not a 0.
        put(inheriting, static_cast<uint8_t>(p->inherit ? 1 : 0));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTObsolete(VeskFileHandle file, uint16_t profile,
                                            uint8_t* obsolete) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        const Profile* p = liveAt(d->profiles, profile);
        if (!p)
            return VESK_ERR_NOT_FOUND;
        put(obsolete, static_cast<uint8_t>(p->obsolete ? 1 : 0));
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTNV(VeskFileHandle file, uint16_t profile, uint16_t member,
                                      char* name, uint32_t* nameLength, int32_t* mandatory,
                                      uint8_t* nameScope, uint32_t* nameIndex,
                                      uint8_t* commentScope, uint32_t* commentIndex,
                                      uint8_t* typeScope, uint16_t* typeIndex, void*, void*, void*,
                                      void*) {
    // Passing nvMember fixes the template's member type. The unnamed pointers at the end of the
    // parameter list are not written to.
    return memberInfo(file, profile, member, nvMember, name, nameLength, mandatory, nameScope,
                      nameIndex, commentScope, commentIndex, typeScope, typeIndex);
}

DORVAN_API VeskErrorCode VeskGetFPTNVMemberNumber(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* number) {
    // Takes the 1-based place used by VeskGetFPTNV, so a loop over places can collect the numbers.
    return memberNumber(file, profile, member, nvMember, number);
}

DORVAN_API VeskErrorCode VeskGetFPTNVEx(VeskFileHandle file, uint16_t profile, uint16_t member,
                                        void*, void*, void*, void*, void*, void*, void*, void*,
                                        void*, uint8_t* flags, uint16_t* length,
                                        VeskByteArray* minimum, VeskByteArray* maximum,
                                        VeskByteArray* invalid) {
    return withDoc(file, VESK_FILE_FPT, [&](Library& lib, const Document* d) -> VeskErrorCode {
        const NvMember* m = nvMember(*d, profile, member);
        if (!m)
            return VESK_ERR_NOT_FOUND;
        put(flags, m->flags);
        // The first value present in the order minimum, maximum, invalid sets the length: a member
        // with only an invalid value of 1 byte reports 1. A length of 0 means that none is present
        // or that the first one is empty.
        put(length, sharedLength({&m->min, &m->max, &m->inv}));
        // Up to three arrays are made, each for the caller to give back; a value the member lacks
        // gives null.
        putArray(lib, file, m->min, minimum);
        putArray(lib, file, m->max, maximum);
        putArray(lib, file, m->inv, invalid);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTCP(VeskFileHandle file, uint16_t profile, uint16_t member, void*,
                                      char* name, uint32_t* nameLength, int32_t* mandatory,
                                      uint8_t* nameScope, uint32_t* nameIndex,
                                      uint8_t* commentScope, uint32_t* commentIndex,
                                      uint8_t* typeScope, uint16_t* typeIndex, void*, void*, void*,
                                      void*, void*) {
    // The same outputs and rules as VeskGetFPTNV, read from the profile's CP list through
    // cpMember.
    return memberInfo(file, profile, member, cpMember, name, nameLength, mandatory, nameScope,
                      nameIndex, commentScope, commentIndex, typeScope, typeIndex);
}

DORVAN_API VeskErrorCode VeskGetFPTCPMemberNumber(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* number) {
    return memberNumber(file, profile, member, cpMember, number);
}

DORVAN_API VeskErrorCode VeskGetFPTCPEx(VeskFileHandle file, uint16_t profile, uint16_t member,
                                        uint16_t* appliesTo, void*, void*, void*, void*, void*,
                                        void*, void*, void*, void*, uint8_t* flags,
                                        uint16_t* length, VeskByteArray* defaultValue,
                                        VeskByteArray* minimum, VeskByteArray* maximum,
                                        VeskByteArray* invalid) {
    return withDoc(file, VESK_FILE_FPT, [&](Library& lib, const Document* d) -> VeskErrorCode {
        const CpMember* m = cpMember(*d, profile, member);
        if (!m)
            return VESK_ERR_NOT_FOUND;
        put(appliesTo, m->appliesTo);
        put(flags, m->flags);
        // Unlike for an NV member there is a default too, and it is the first to be asked for its
        // size.
        put(length, sharedLength({&m->def, &m->min, &m->max, &m->inv}));
        putArray(lib, file, m->def, defaultValue);
        putArray(lib, file, m->min, minimum);
        putArray(lib, file, m->max, maximum);
        putArray(lib, file, m->inv, invalid);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetFPTCPArrayDetails(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* dimensionMin,
                                                  uint16_t* dimensionMax, void*) {
    return withDoc(file, VESK_FILE_FPT, [&](Library&, const Document* d) -> VeskErrorCode {
        const CpMember* m = cpMember(*d, profile, member);
        // A member without dimensions gives the same code as a missing one. A caller that must
        // tell them apart can ask VeskGetFPTCPMemberNumber, which finds the member in both cases.
        if (!m || !m->hasDims)
            return VESK_ERR_NOT_FOUND;
        put(dimensionMin, m->dimMin);
        put(dimensionMax, m->dimMax);
        return VESK_OK;
    });
}

// ---- Languages, string services, error texts ----

DORVAN_API VeskErrorCode VeskGetNumLanguages(uint32_t* count) {
    return guarded([&](Library&) -> VeskErrorCode {
        if (!count)
            return VESK_ERR_BAD_PARAMETER;
        // Called for the count it writes through its argument; the table it returns is not needed
        // here.
        languages(*count);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetLanguageInfo(uint32_t index, uint32_t nameKey,
                                             VeskLanguageInfo* info) {
    return guarded([&](Library&) -> VeskErrorCode {
        // An unknown `nameKey` is refused before the index is tested, so a loop over indexes with
        // such a key gets no "not found" that would look like its end.
        if (!info || !knownLanguage(nameKey))
            return VESK_ERR_BAD_PARAMETER;
        uint32_t count;
        const Language* table = languages(count);
        if (index < 1 || index > count)
            return VESK_ERR_NOT_FOUND;
        const Language& l = table[index - 1];
        // Clears the whole structure first. The name is then copied with one byte less than its
        // field holds, so the last byte stays 0 and a long name is cut but still ends.
        std::memset(info, 0, sizeof *info);
        info->key = packLanguageKey(l.code);
        std::memcpy(info->code, l.code, 3);
        std::strncpy(info->name, l.name, sizeof info->name - 1);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskGetLanguageKeyFromLocale(uint32_t locale, const char* code,
                                                      uint32_t* key) {
    return guarded([&](Library&) -> VeskErrorCode {
        uint32_t k = locale;
        // A locale other than 0 is taken as the key itself and `code` is ignored. With 0 the key
        // is packed from the code, which must then be given.
        if (locale == 0) {
            if (!code)
                return VESK_ERR_BAD_PARAMETER;
            k = packLanguageKey(code);
        }
        // Both ways end in the same test, so a key that comes out has an entry among the known
        // languages.
        if (k == 0 || !knownLanguage(k))
            return VESK_ERR_NOT_FOUND;
        put(key, k);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskStartStringService(uint32_t key, const char* folder,
                                                VeskStringService* service) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        if (!folder || !service || key == 0)
            return VESK_ERR_BAD_PARAMETER;
        Catalog cat;
        // Whatever the reason, a catalog that does not open is reported as
        // VESK_ERR_STRING_SERVICE. A detail kept under the catalog's own code does not match that
        // code and is not passed on.
        if (openCatalog(folder, 1, cat) != VESK_OK)
            return VESK_ERR_STRING_SERVICE;
        ServiceObj s;
        // The order of this list is the order of preference: the starting key is first, and
        // VeskAddStringServiceLocale appends to it.
        s.keys.push_back(key);
        for (const CatalogFile* f : cat.ofKind(VESK_FILE_LANGUAGE)) {
            // The path and the group entry are added in step, as the groups later give positions
            // in `languageFiles`. The document stays null: a file is read when a request first
            // needs its group. The paths are copied out because the catalog lives only until this
            // call ends, so later changes to it are not seen.
            s.languageFiles.push_back({cat.pathOf(*f), nullptr});
            s.groups.add(f->pid, f->scope);
        }
        // One entry for each group, indexed by group number, so this has to follow the last add.
        s.matches.resize(s.groups.size());
        uint32_t h = lib.add(std::move(s));
        if (h == 0)
            return VESK_ERR_STRING_SERVICE;
        *service = h;
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskAddStringServiceLocale(VeskStringService service, uint32_t key) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        ServiceObj* s = lib.get<ServiceObj>(service);
        if (!s || key == 0)
            return VESK_ERR_BAD_PARAMETER;
        // A language already in the list keeps its place, and adding it again is no error.
        for (uint32_t k : s->keys)
            if (k == key)
                return VESK_OK;
        s->keys.push_back(key);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskStopStringService(VeskStringService* service) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        if (!service)
            return VESK_ERR_BAD_PARAMETER;
        // Saved first because the caller's variable is cleared right after. It is cleared even
        // when the handle turns out to be no string service, so a second stop finds 0.
        uint32_t h = *service;
        *service = 0;
        if (!lib.get<ServiceObj>(h))
            return VESK_ERR_BAD_PARAMETER;
        lib.remove(h);
        return VESK_OK;
    });
}

DORVAN_API VeskErrorCode VeskStringServiceRequest(VeskStringService service,
                                                  const uint8_t* programId, uint8_t scope,
                                                  uint32_t index, char* text, uint32_t* length) {
    return guarded([&](Library& lib) -> VeskErrorCode {
        ServiceObj* s = lib.get<ServiceObj>(service);
        if (!s || !programId || (text && !length))
            return VESK_ERR_BAD_PARAMETER;
        // Index 0 is no text: it is answered before a group is searched or a file read.
        if (index == 0)
            return VESK_ERR_NOT_FOUND;
        // Requests tend to be repeated for one program ID and scope, so the last group found is
        // kept and the search is skipped while both stay the same. `programId` must have as many
        // bytes as `lastPid`.
        if (!s->hasLast || s->lastScope != scope ||
            std::memcmp(s->lastPid.data(), programId, s->lastPid.size()) != 0) {
            std::memcpy(s->lastPid.data(), programId, s->lastPid.size());
            s->lastScope = scope;
            // The answer is kept even when it is "no group", so repeated misses need no search
            // either.
            s->lastGroup = s->groups.find(programId, scope);
            s->hasLast = true;
        }
        if (s->lastGroup == MatchGroups::kNone)
            return VESK_ERR_NOT_FOUND;
        ServiceObj::Match& m = s->matches[s->lastGroup];
        // The files of a group are read at its first request. The mark is set before the reading,
        // so a file that failed is not tried again by this service.
        if (!m.made) {
            // A file is in one group only: it is read here, once.
            m.made = true;
            for (uint32_t position : s->groups.members(s->lastGroup)) {
                ServiceObj::LanguageFile& f = s->languageFiles[position];
                // A listed file that no longer reads is passed over.
                if (loadSharedDocument(f.path, VESK_FILE_LANGUAGE, f.doc) != VESK_OK)
                    f.doc.reset();
                // These pointers are borrowed: the document is held by the entry in
                // `languageFiles`, which must keep it for as long as the service lives.
                if (f.doc)
                    m.files.push_back(f.doc.get());
            }
        }
        // Languages are the outer loop, so a preferred language in a later file wins over a lesser
        // one in an earlier file. With keys A and B, a first file that has the text in B and a
        // second that has it in A, the A text of the second is given.
        for (uint32_t key : s->keys) {
            for (const Document* d : m.files) {
                const LanguageTexts* lang = d->language(key);
                if (!lang)
                    continue;
                if (const LanguageTexts::Entry* e = lang->find(index))
                    return putText(d->text(*e), text, length);
            }
        }
        // Reached when no wanted language has the text. If another language has that index, the
        // caller gets this fixed sentence with putText's code, which tells an untranslated text
        // from an index that exists nowhere and gives VESK_ERR_NOT_FOUND.
        for (const Document* d : m.files)
            for (const LanguageTexts& table : d->strings)
                if (table.find(index))
                    return putText("Message string is unavailable", text, length);
        return VESK_ERR_NOT_FOUND;
    });
}

DORVAN_API VeskErrorCode VeskGetDRFAPIErrorString(VeskErrorCode code, char* text,
                                                  uint32_t* length) {
    // A system error says the system's reason for the call just made, and a file refused for
    // one of its records names it: taken before the guard forgets it.
    const int reason = lastSystemReason();
    VeskErrorCode rc = guarded([&](Library& lib) -> VeskErrorCode {
        // A code without a message of its own is refused, so the calls below have a text to start
        // from.
        if (!errorMessage(code) || (text && !length))
            return VESK_ERR_BAD_PARAMETER;
        // The stored text is used only when the last call failed on a record and the library holds
        // a fault under the code asked for. Asking for another code gives that code's general
        // text.
        if (reason == kReasonRecord)
            if (const std::string* fault = lib.fault(code))
                return putText(*fault, text, length);
        return putText(errorText(code, reason), text, length);
    });
    // The guard has cleared the reason. Putting it back lets a caller ask again, for instance
    // first for the length and then for the text, and get the same answer.
    lastSystemReason() = reason;
    return rc;
}

}  // extern "C"
