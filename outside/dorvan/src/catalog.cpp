// The catalog vesk.cat: the folders of a types tree and every resource file listed in them.
#include "catalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "platform/base/latin1.h"
#include "reader.h"
#include "texts.h"
#include "util.h"

namespace dorvan {

namespace {

std::string absoluteFolder(const std::string& base, const std::string& text,
                           bool* canonical = nullptr) {
    std::string p = text;
    for (char& ch : p)
        if (ch == '\\')
            ch = '/';
    if (p.empty() || p.front() != '/')
        p = base + "/" + p;
    p = resolvePath(p);
    char buf[PATH_MAX];
    bool real = ::realpath(p.c_str(), buf) != nullptr;
    if (real)
        p = buf;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (canonical)
        *canonical = real;
    return p;
}

// The kernel's name for a descriptor of the folder: three calls whatever the folder's depth,
// where realpath reads every component as a link. False where /proc is not there to ask, or
// when the answer marks a folder removed meanwhile (or one merely named so): realpath decides.
bool kernelFolderName(const std::string& folder, std::string& name) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    ::close(fd);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/')
        return false;
    name.assign(buf, static_cast<size_t>(n));
    return !name.ends_with(" (deleted)");
}

// absoluteFolder(folder, ".") of a folder just found to be a directory, without looking again
// whether it exists.
std::string canonicalFolder(const std::string& folder, bool* canonical) {
    std::string p;
    if (kernelFolderName(folder, p)) {
        *canonical = true;
        return p;
    }
    char buf[PATH_MAX];
    *canonical = ::realpath(folder.c_str(), buf) != nullptr;
    p = *canonical ? std::string(buf) : folder + "/.";
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

int64_t wallClockNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Folders below catalogs' folders that were found plain directories, each with the stamp its
// parent had, settled, when it was looked at. While the parent has that stamp its entries are as
// they were then (any entry made, removed or renamed moves it), so the folder is there still and
// no link: an opening that has just taken the parent's stamp need not look at the folder itself.
// A report opens its catalog several times, and each opening would walk every folder again.
class KnownFolders {
public:
    bool vouches(const std::string& path, const FileStamp& parentStamp) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = known_.find(path);
        return found != known_.end() && found->second == parentStamp;
    }
    void learn(const std::string& path, const FileStamp& parentStamp, bool plain) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plain) {
            known_.erase(path);
            return;
        }
        auto found = known_.find(path);
        if (found != known_.end()) {
            found->second = parentStamp;
            return;
        }
        // Bounded: a long session starts over rather than keep every folder it ever saw.
        if (known_.size() >= kKnownMax)
            known_.clear();
        known_.emplace(path, parentStamp);
    }

private:
    static constexpr size_t kKnownMax = size_t{1} << 16;
    std::mutex mutex_;
    std::unordered_map<std::string, FileStamp> known_;
};

KnownFolders& knownFolders() {
    static KnownFolders known;
    return known;
}

// Whether `path` is a plain directory, no link, with its stamp when it is.
LookedAt lookAt(const std::string& path) {
    LookedAt found;
    const int64_t now = wallClockNs();
    struct stat st;
    found.plain = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (found.plain) {
        found.stamped = true;
        found.stamp = platform::base::stampOf(st);
        found.settled = platform::base::settledBefore(found.stamp.ctimeNs, now);
    }
    return found;
}

// The absolute folder of one of a catalog's folder texts, as absoluteFolder makes it. A plain
// relative text below a canonical catalog folder is walked one component at a time, each a
// directory that is no link, so it is canonical as it stands; the folders of a catalog share
// most of their components, and `directories` keeps what was found of each path looked at. The
// catalog's folder is looked at first: a component its stamp vouches for (KnownFolders) needs no
// look of its own, and so on down from each component looked at. Any other text takes
// absoluteFolder.
const std::string* resolveFolder(const std::string& base, bool canonical, const std::string& text,
                                 std::unordered_map<std::string, LookedAt>& directories,
                                 std::forward_list<std::string>& elsewhere) {
    auto otherwise = [&] {
        elsewhere.push_front(absoluteFolder(base, text));
        return &elsewhere.front();
    };
    if (!canonical || text.empty() || text.front() == '/' || text.front() == '\\')
        return otherwise();
    auto at = directories.find(base);
    if (at == directories.end())
        at = directories.emplace(base, lookAt(base)).first;
    // Entries stay where they are as others are added.
    const LookedAt* parent = &at->second;
    std::string path = base == "/" ? std::string() : base;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("/\\", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view comp(text.data() + pos, end - pos);
        if (comp.empty() || comp == "." || comp == "..")
            return otherwise();
        path += '/';
        path += comp;
        auto known = directories.find(path);
        if (known == directories.end()) {
            const bool vouching = parent->stamped && parent->settled;
            LookedAt found;
            if (vouching && knownFolders().vouches(path, parent->stamp)) {
                found.plain = true;
            } else {
                found = lookAt(path);
                if (vouching)
                    knownFolders().learn(path, parent->stamp, found.plain);
            }
            // The last component's path goes into its entry as it is: the folder's path.
            known = end == text.size() ? directories.emplace(std::move(path), found).first
                                       : directories.emplace(path, found).first;
        }
        if (!known->second.plain)
            return otherwise();
        if (end == text.size())
            return &known->first;
        parent = &known->second;
        pos = end + 1;
    }
    return otherwise();
}

// The name of the entry that is "vesk.cat" ignoring case, or empty.
std::string findCatalogFile(const std::string& folder) {
    // The usual spelling costs one call; only another one needs the folder's listing.
    struct stat st;
    if (::lstat((folder + "/vesk.cat").c_str(), &st) == 0)
        return "vesk.cat";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (iequals(e->d_name, "vesk.cat")) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A file name without its four-character extension, its ASCII letters lower-cased: equal for two
// names exactly when iequals finds their bases equal.
std::string baseWithoutCase(const std::string& name) {
    std::string base = name.substr(0, name.size() - 4);
    for (char& ch : base)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch + 32);
    return base;
}

uint32_t modificationTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint32_t>(st.st_mtime);
}

CatalogFile entryFor(const Document& doc, VeskFileType kind, uint16_t folder,
                     const std::string& name, const std::string& path) {
    CatalogFile f;
    f.kind = kind;
    f.folder = folder;
    f.name = name;
    f.pid = doc.head.pid;
    f.scope = doc.head.scope;
    f.dataMajor = doc.head.dataMajor;
    f.dataMinor = doc.head.dataMinor;
    f.mtime = modificationTime(path);
    return f;
}

// The entries of a catalog's list by kind, folder and name, made when first asked for: a refresh
// keeps the entry of a listed file that no longer opens, and most refreshes find none.
class ListedBefore {
public:
    explicit ListedBefore(const std::vector<CatalogFile>& files) : files_(files) {}

    /// The first entry of that kind, folder and name, or null.
    const CatalogFile* find(VeskFileType kind, uint16_t folder, const std::string& name) {
        if (!made_) {
            for (const CatalogFile& f : files_)
                byKey_.try_emplace(key(f.kind, f.folder, f.name), &f);
            made_ = true;
        }
        auto found = byKey_.find(key(kind, folder, name));
        return found == byKey_.end() ? nullptr : found->second;
    }

private:
    // A file name holds no '/', so the name after the second one is the whole name.
    static std::string key(VeskFileType kind, uint16_t folder, const std::string& name) {
        return std::to_string(kind) + "/" + std::to_string(folder) + "/" + name;
    }
    const std::vector<CatalogFile>& files_;
    bool made_ = false;
    std::unordered_map<std::string, const CatalogFile*> byKey_;
};

}  // namespace

const CatalogList& Catalog::list() const {
    static const CatalogList empty;
    return list_ ? *list_ : empty;
}

void Catalog::assign(std::shared_ptr<const CatalogList> list, std::string at, bool canonical) {
    folder = std::move(at);
    list_ = std::move(list);
    canonical_ = canonical;
    folders_.clear();
    directories_.clear();
    elsewhere_.clear();
}

void Catalog::assignEmpty(std::string at) {
    auto list = std::make_shared<CatalogList>();
    list->folderTexts.push_back(".");
    list->implicitFolder = true;
    list->indexKinds();
    assign(std::move(list), std::move(at), false);
}

const std::string& Catalog::folderPath(size_t index) const {
    auto known = folders_.find(index);
    if (known != folders_.end())
        return *known->second;
    const std::string* path;
    if (list().implicitFolder) {
        elsewhere_.push_front(folder);
        path = &elsewhere_.front();
    } else {
        path =
            resolveFolder(folder, canonical_, list().folderTexts[index], directories_, elsewhere_);
    }
    folders_.emplace(index, path);
    return *path;
}

std::string Catalog::pathOf(const CatalogFile& file) const {
    std::string path;
    pathOf(file, path);
    return path;
}

std::string_view Catalog::pathOf(const CatalogFile& file, std::string& room) const {
    const std::string& in = folderPath(file.folder - 1u);
    room.clear();
    room.reserve(in.size() + 1 + file.name.size());
    room.append(in).append(1, '/').append(file.name);
    return room;
}

std::vector<const CatalogFile*> Catalog::ofKind(VeskFileType kind) const {
    std::vector<const CatalogFile*> out;
    for (size_t i = 0, n = countOfKind(kind); i < n; ++i)
        out.push_back(fileOfKind(kind, i));
    return out;
}

size_t Catalog::countOfKind(VeskFileType kind) const {
    return kind < list().positions.size() ? list().positions[kind].size() : 0;
}

const CatalogFile* Catalog::fileOfKind(VeskFileType kind, size_t position) const {
    if (position >= countOfKind(kind))
        return nullptr;
    return &list().files[list().positions[kind][position]];
}

uint64_t CatalogList::searchKey(VeskFileType kind, uint8_t scope, const uint8_t* pid) {
    // Byte 6 never takes part in a match: the other seven fit below the kind and the scope.
    const ProgramId bytes = matchedBytes(pid, scope);
    uint64_t key = uint64_t{kind} << 61 | uint64_t{scope} << 58;
    for (int i = 0, shift = 48; i < 8; ++i) {
        if (i == 6)
            continue;
        key |= uint64_t{bytes[i]} << shift;
        shift -= 8;
    }
    return key;
}

void CatalogList::indexKinds() {
    for (auto& p : positions)
        p.clear();
    searched_.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        const CatalogFile& f = files[i];
        searched_.push_back({searchKey(VESK_FILE_ANY, f.scope, f.pid.data()),
                             static_cast<uint32_t>(positions[VESK_FILE_ANY].size())});
        positions[VESK_FILE_ANY].push_back(static_cast<uint32_t>(i));
        if (f.kind != VESK_FILE_ANY && f.kind < positions.size()) {
            searched_.push_back({searchKey(f.kind, f.scope, f.pid.data()),
                                 static_cast<uint32_t>(positions[f.kind].size())});
            positions[f.kind].push_back(static_cast<uint32_t>(i));
        }
    }
    std::sort(searched_.begin(), searched_.end());
}

size_t CatalogList::firstMatch(VeskFileType kind, const uint8_t* pid, uint8_t scope,
                               size_t start) const {
    if (kind >= positions.size() || start >= positions[kind].size())
        return SIZE_MAX;
    const Searched from{searchKey(kind, scope, pid), static_cast<uint32_t>(start)};
    auto it = std::lower_bound(searched_.begin(), searched_.end(), from);
    if (it == searched_.end() || it->key != from.key)
        return SIZE_MAX;
    return it->position;
}

namespace {

VeskErrorCode readList(const std::string& content, const std::string& path, CatalogList& list) {
    pugi::xml_document xml;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (VeskErrorCode rc = parseXmlBytes(content, xml, &encoding))
        return rc;
    pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "catalog")
        return VESK_ERR_NOT_CATALOG;
    uint32_t major = 0, minor = 0;
    if (!parseVersion(root.attribute("version").value(), 255, 255, major, minor) ||
        major < kCatalogFormatMin || major > kCatalogFormatMax)
        return wrongVersion(root, path, kCatalogFormatMin, kCatalogFormatMax);
    // The one catalog version has this layout only: an element it does not know would be a
    // listing lost unread, and dropped at the next refresh.
    for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
        if (el.type() != pugi::node_element)
            continue;
        const std::string_view tag = el.name();
        if (tag != "folder" && tag != "file")
            return detailed(VESK_ERR_BAD_CHECKSUM,
                            strayText(el, "<folder> and <file>", content, encoding));
    }
    for (pugi::xml_node f : root.children("folder")) {
        std::string text = f.attribute("path").value();
        if (text.empty())
            return VESK_ERR_BAD_CHECKSUM;
        list.folderTexts.push_back(std::move(text));
        if (list.folderTexts.size() > 65535)
            return VESK_ERR_BAD_CHECKSUM;
    }
    if (list.folderTexts.empty()) {
        list.folderTexts.push_back(".");
        list.implicitFolder = true;
    }
    for (pugi::xml_node node : root.children("file")) {
        const Attrs f(node);
        CatalogFile e;
        auto kind = parseUnsigned(f.text("kind").value(), 5);
        auto dir = parseUnsigned(f.text("folder").value(), 65535);
        auto pid = parseProgramId(f.text("pid").value());
        auto scope = parseUnsigned(f.text("scope").value(), 6);
        uint32_t ma = 0, mi = 0;
        if (!kind || *kind < 2 || !dir || *dir < 1 || *dir > list.folderTexts.size() || !pid ||
            !scope)
            return VESK_ERR_BAD_CHECKSUM;
        if (Attrs::Text data = f.text("data");
            data && !parseVersion(data.value(), 65535, 255, ma, mi))
            return VESK_ERR_BAD_CHECKSUM;
        const Attrs::Text mtimeText = f.text("mtime");
        auto mtime = parseUnsigned(mtimeText ? mtimeText.value() : "0", UINT32_MAX);
        if (!mtime)
            return VESK_ERR_BAD_CHECKSUM;
        e.kind = static_cast<VeskFileType>(*kind);
        e.folder = static_cast<uint16_t>(*dir);
        e.name = f.text("name").value();
        if (e.name.empty() || e.name.find('/') != std::string::npos)
            return VESK_ERR_BAD_CHECKSUM;
        e.pid = *pid;
        e.scope = static_cast<uint8_t>(*scope);
        e.dataMajor = static_cast<uint16_t>(ma);
        e.dataMinor = static_cast<uint8_t>(mi);
        e.mtime = static_cast<uint32_t>(*mtime);
        list.files.push_back(std::move(e));
        if (list.files.size() > kMaxCatalogFiles)
            return VESK_ERR_BAD_CHECKSUM;
    }
    list.indexKinds();
    return VESK_OK;
}

// A catalog whose text did not read: its folder and nothing listed.
VeskErrorCode unread(VeskErrorCode rc, const std::string& folder, Catalog& cat) {
    cat.assign(nullptr, folder, false);
    return rc;
}

VeskErrorCode readCatalogList(const std::string& content, const std::string& folder, bool canonical,
                              Catalog& cat) {
    auto list = std::make_shared<CatalogList>();
    if (VeskErrorCode rc = readList(content, folder + "/vesk.cat", *list))
        return unread(rc, folder, cat);
    cat.assign(std::move(list), folder, canonical);
    return VESK_OK;
}

// The lists of the catalogs read lately, by the very bytes they were read from: the catalog
// of a folder is opened by several parts of one run, and each open reads the file again, so
// only an unchanged text is taken from here. An entry also keeps the path and the stamp of the
// file it was last read from; a stamp that had settled before that read vouches for the bytes,
// and an opening that finds the file with that stamp need not read it at all (the formatter
// opens the catalog for every binding, and a large catalog's text is read in many pieces).
// Failures are not kept.
class SharedLists {
public:
    struct Reading {
        std::string path;
        platform::base::FileStamp stamp;
        bool settled = false;
    };

    std::shared_ptr<const CatalogList> findSettled(const std::string& path,
                                                   const platform::base::FileStamp& stamp) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->reading.settled && it->reading.path == path && it->reading.stamp == stamp) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().list;
            }
        }
        return nullptr;
    }
    std::shared_ptr<const CatalogList> find(const std::string& content, Reading reading) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->content == content) {
                it->reading = std::move(reading);
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().list;
            }
        }
        return nullptr;
    }
    void keep(const std::string& content, Reading reading,
              std::shared_ptr<const CatalogList> list) {
        if (content.size() > kKeptBytesMax)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front(Entry{content, std::move(reading), std::move(list)});
        if (entries_.size() > kKeptMax)
            entries_.pop_back();
    }

    /// Where an opening of a folder, as a caller named it, found the catalog: the folder's own
    /// name, free of links, and the path of its file there.
    struct Route {
        std::string given;
        std::string folder;
        std::string path;
    };
    /// The folder and the file path of the route of `given`, if there is one.
    bool findRoute(const std::string& given, std::string& folder, std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = routes_.begin(); it != routes_.end(); ++it) {
            if (it->given == given) {
                routes_.splice(routes_.begin(), routes_, it);
                folder = it->folder;
                path = it->path;
                return true;
            }
        }
        return false;
    }
    void keepRoute(Route route) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = routes_.begin(); it != routes_.end(); ++it) {
            if (it->given == route.given) {
                routes_.erase(it);
                break;
            }
        }
        routes_.push_front(std::move(route));
        if (routes_.size() > kRoutesMax)
            routes_.pop_back();
    }

private:
    struct Entry {
        std::string content;
        Reading reading;
        std::shared_ptr<const CatalogList> list;
    };
    static constexpr size_t kKeptMax = 4;
    static constexpr size_t kKeptBytesMax = size_t{4} << 20;
    // A catalog is named a few ways (its folder, the data folder's link to it).
    static constexpr size_t kRoutesMax = 8;
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::list<Route> routes_;
};

SharedLists& sharedLists() {
    // An object, not a pointer left to leak: a copy of the library loaded and unloaded again
    // must leave nothing behind. Nothing reads it while statics are destroyed.
    static SharedLists lists;
    return lists;
}

// The catalog of `folder` from its file `path`, whose status `st` was just taken (null when it
// could not be): from the kept list when the file still has the settled stamp it was read with,
// else read and taken from the kept lists by its bytes.
VeskErrorCode readSharedCatalogList(const std::string& path, const struct stat* st,
                                    const std::string& folder, bool canonical, Catalog& cat,
                                    int64_t openedNs) {
    SharedLists::Reading reading;
    reading.path = path;
    if (st) {
        reading.stamp = platform::base::stampOf(*st);
        // A change clearly older than this opening: later ones all move the stamp.
        reading.settled = platform::base::settledBefore(reading.stamp.ctimeNs, openedNs);
        if (reading.settled) {
            if (auto list = sharedLists().findSettled(path, reading.stamp)) {
                cat.assign(std::move(list), folder, canonical);
                return VESK_OK;
            }
        }
    }
    std::string content;
    if (VeskErrorCode rc = readFile(path, content))
        return rc;
    std::shared_ptr<const CatalogList> list = sharedLists().find(content, reading);
    if (!list) {
        auto made = std::make_shared<CatalogList>();
        if (VeskErrorCode rc = readList(content, path, *made))
            return unread(rc, folder, cat);
        sharedLists().keep(content, std::move(reading), made);
        list = std::move(made);
    }
    cat.assign(std::move(list), folder, canonical);
    return VESK_OK;
}

// A folder opened before by the same name. When the file that name reaches now has no other
// name and the stamp of a settled reading of the folder found then, and that folder's path still
// reaches it with that stamp, the folder and its list are the same: two calls instead of finding
// the folder's own name again (the formatter takes the catalog for every format file).
bool reopenByRoute(const std::string& given, Catalog& cat) {
    SharedLists::Route route;
    if (!sharedLists().findRoute(given, route.folder, route.path))
        return false;
    struct stat st;
    if (::stat((given + "/vesk.cat").c_str(), &st) != 0 || st.st_nlink != 1)
        return false;
    const platform::base::FileStamp stamp = platform::base::stampOf(st);
    std::shared_ptr<const CatalogList> list = sharedLists().findSettled(route.path, stamp);
    if (!list)
        return false;
    // A name that is the folder's own reached the file by that very path just now.
    if (given != route.folder &&
        (::stat(route.path.c_str(), &st) != 0 || platform::base::stampOf(st) != stamp))
        return false;
    cat.assign(std::move(list), std::move(route.folder), true);
    return true;
}

}  // namespace

VeskErrorCode parseCatalogText(const std::string& content, const std::string& folder,
                               Catalog& cat) {
    return readCatalogList(content, folder, false, cat);
}

VeskErrorCode openCatalog(std::string folder, uint8_t mode, Catalog& cat) {
    if (mode > 1)
        return VESK_ERR_BAD_PARAMETER;
    const int64_t openedNs = wallClockNs();
    // The folder as written usually exists, which its status shows; only one that does not is
    // matched again ignoring case.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    cat.mode = mode;
    if (!folder.empty() && reopenByRoute(folder, cat))
        return VESK_OK;
    const std::string asGiven = folder;
    struct stat st;
    bool found = !folder.empty() && ::stat(folder.c_str(), &st) == 0;
    if (!found) {
        folder = resolvePath(folder);
        if (::stat(folder.c_str(), &st) != 0)
            return readErrorCode(errno, folder, "reach the folder");
    }
    if (!S_ISDIR(st.st_mode))
        return systemError(ENOTDIR);
    bool canonical = false;
    folder = canonicalFolder(folder, &canonical);
    // The usual spelling of the file: its status also stamps the reading.
    std::string path = folder + "/vesk.cat";
    if (::stat(path.c_str(), &st) == 0) {
        VeskErrorCode rc = readSharedCatalogList(path, &st, folder, canonical, cat, openedNs);
        if (rc == VESK_OK && found && canonical)
            sharedLists().keepRoute({asGiven, folder, path});
        return rc;
    }
    // A catalog that may be there but cannot be reached is refused as such, not as missing.
    if (errno != ENOENT)
        return readErrorCode(errno, path, "read");
    std::string name = findCatalogFile(folder);
    if (name.empty()) {
        if (mode == 1) {
            // Another spelling of the name may hide in a folder that cannot be listed.
            if (::faccessat(AT_FDCWD, folder.c_str(), R_OK, AT_EACCESS) != 0 &&
                (errno == EACCES || errno == EPERM))
                return readErrorCode(errno, folder, "list the folder");
            return VESK_ERR_NOT_FOUND;
        }
        cat.assignEmpty(folder);
        return VESK_OK;
    }
    path = folder + "/" + name;
    const bool stamped = ::stat(path.c_str(), &st) == 0;
    return readSharedCatalogList(path, stamped ? &st : nullptr, folder, canonical, cat, openedNs);
}

VeskErrorCode refreshCatalog(Catalog& cat) {
    std::vector<CatalogFile> files;
    ListedBefore before(cat.files());
    for (size_t fi = 0; fi < cat.folderCount(); ++fi) {
        const std::string& folder = cat.folderPath(fi);
        auto folderNo = static_cast<uint16_t>(fi + 1);
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                std::string n = e->d_name;
                // Hidden entries include the temporary files of writes in progress.
                if (n.empty() || n[0] == '.')
                    continue;
                struct stat st;
                if (::stat((folder + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                names.push_back(std::move(n));
            }
            ::closedir(dir);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            // A folder that is not there has no files; one that cannot be read may have some,
            // which a catalog written now would drop.
            return readErrorCode(errno, folder, "list the folder");
        }
        std::sort(names.begin(), names.end());
        // The positions in `listed` of the type files, whose sets the format files join.
        std::vector<size_t> typeFiles;
        std::vector<CatalogFile> listed;
        std::vector<std::string> formatNames;
        for (const std::string& n : names) {
            std::string path = folder + "/" + n;
            std::string ext = lowerExtension(n);
            if (ext == ".cat")
                continue;
            if (ext == ".fmt") {
                formatNames.push_back(n);
                continue;
            }
            VeskFileType kind = ext == ".typ"   ? VESK_FILE_TYPE
                                : ext == ".fpt" ? VESK_FILE_FPT
                                                : VESK_FILE_LANGUAGE;
            std::shared_ptr<const Document> doc;
            if (loadSharedDocument(path, kind, doc) == VESK_OK) {
                listed.push_back(entryFor(*doc, kind, folderNo, n, path));
            } else if (const CatalogFile* was = before.find(kind, folderNo, n)) {
                // A listed file that is damaged stays listed as it was, so that whoever opens
                // it next is told what is wrong with it instead of finding its set gone.
                CatalogFile kept = *was;
                kept.mtime = modificationTime(path);
                listed.push_back(std::move(kept));
            } else {
                continue;
            }
            if (kind == VESK_FILE_TYPE)
                typeFiles.push_back(listed.size() - 1);
        }
        // A format file belongs to the set of its sibling type file, the first in name order whose
        // base name is the format file's ignoring case: found by that name, as a folder of
        // thousands of sets has as many type files to look through for each format file.
        std::unordered_map<std::string, size_t> typeByBase;
        for (size_t pos : typeFiles)
            typeByBase.try_emplace(baseWithoutCase(listed[pos].name), pos);
        for (const std::string& n : formatNames) {
            auto found = typeByBase.find(baseWithoutCase(n));
            if (found == typeByBase.end())
                continue;
            CatalogFile f = listed[found->second];
            f.kind = VESK_FILE_FORMAT;
            f.name = n;
            f.dataMajor = 0;
            f.dataMinor = 0;
            f.mtime = modificationTime(folder + "/" + n);
            listed.push_back(std::move(f));
        }
        std::sort(listed.begin(), listed.end(),
                  [](const CatalogFile& a, const CatalogFile& b) { return a.name < b.name; });
        // A catalog holds no more files than its counts can tell; one written without the rest
        // would drop them from view, so the old catalog stays.
        if (listed.size() > kMaxCatalogFiles - files.size())
            return VESK_ERR_TRUNCATED;
        for (CatalogFile& f : listed)
            files.push_back(std::move(f));
    }
    auto next = std::make_shared<CatalogList>();
    next->folderTexts = cat.folderTexts();
    next->implicitFolder = cat.implicitFolder();
    next->files = std::move(files);
    next->indexKinds();
    if (VeskErrorCode rc = writeFileAtomic(
            cat.folder + "/" +
                [&] {
                    std::string existing = findCatalogFile(cat.folder);
                    return existing.empty() ? std::string("vesk.cat") : existing;
                }(),
            catalogText(next->folderTexts, next->files)))
        return rc;
    // The folders were resolved for this refresh already; the new list resolves them again
    // when asked, as they stand then.
    cat.assign(std::move(next), cat.folder, cat.canonical());
    return VESK_OK;
}

std::string catalogText(const Catalog& cat) {
    return catalogText(cat.folderTexts(), cat.files());
}

std::string catalogText(const std::vector<std::string>& folderTexts,
                        const std::vector<CatalogFile>& files) {
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("catalog");
    root.append_attribute("version") = "1.0";
    // Names are the file system's bytes; where one is no UTF-8, the file says its bytes are
    // Latin-1, which holds any byte, so that it stays well-formed and reads back the same.
    bool utf8 = true;
    for (const std::string& f : folderTexts) {
        root.append_child("folder").append_attribute("path") = f.c_str();
        utf8 = utf8 && platform::base::isUtf8(f);
    }
    for (const CatalogFile& f : files) {
        utf8 = utf8 && platform::base::isUtf8(f.name);
        pugi::xml_node e = root.append_child("file");
        e.append_attribute("kind") = static_cast<unsigned>(f.kind);
        e.append_attribute("folder") = static_cast<unsigned>(f.folder);
        e.append_attribute("name") = f.name.c_str();
        e.append_attribute("pid") = programIdText(f.pid).c_str();
        e.append_attribute("scope") = static_cast<unsigned>(f.scope);
        char data[16];
        std::snprintf(data, sizeof data, "%u.%02u", static_cast<unsigned>(f.dataMajor),
                      static_cast<unsigned>(f.dataMinor));
        e.append_attribute("data") = data;
        e.append_attribute("mtime") = static_cast<unsigned>(f.mtime);
    }
    return utf8 ? xmlText(xml) : xmlText(xml, "ISO-8859-1");
}

}  // namespace dorvan
