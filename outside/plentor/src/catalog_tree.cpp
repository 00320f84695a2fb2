// Reading the catalog tree through the access library.
#include "catalog_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "dorvan/dorvan.h"
#include "platform/base/case.h"

namespace plentor {

namespace {

// A set's files share a folder, a program ID, a scope and a base name: a copy of a set in
// another folder is a set of its own, and so is a set of another name that a careless copy left
// with the same program ID and scope (the snap-in, too, finds a set by its folder and name).
struct SetKey {
    uint16_t folder = 0;
    std::array<uint8_t, 8> pid{};
    uint8_t scope = 0;
    std::string name;  ///< the base name without case
    bool operator<(const SetKey& o) const {
        return std::tie(folder, pid, scope, name) < std::tie(o.folder, o.pid, o.scope, o.name);
    }
};

struct FileEntry {
    VeskFileType kind;
    std::string path;
};

struct SetFiles {
    uint16_t folder = 0;
    std::vector<FileEntry> files;
};

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot + 1);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// What keeps the file at `path` from being read, looked at without opening it (a FIFO would
/// wait for a writer); "" when nothing does. `needsFolder` also looks at the file's folder
/// when the file is missing.
std::string whyUnreadable(const std::string& path, bool needsFolder) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (needsFolder) {
            const std::string folder = folderOf(path);
            const std::string why = whyUnreadable(folder, false);
            if (!why.empty() && why != "it is a folder") {
                return "its folder " + folder + why.substr(2);
            }
        }
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return "it is a link to nothing";
        }
        return err == ENOENT ? "it does not exist"
                             : std::string("it cannot be reached (") + std::strerror(err) + ")";
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    if (st.st_size == 0) {
        return "it is empty";
    }
    if (::access(path.c_str(), R_OK) != 0) {
        // Every caller leads with "... cannot be read:", so the reason names the cause alone.
        return std::string("it is closed to this user (") + std::strerror(errno) + ")";
    }
    return {};
}

/// What keeps `folder` from being a folder that can be opened; "" when nothing does.
std::string whyNoFolder(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? "" : "The path names a file, not a folder.";
    }
    const int err = errno;
    if (err == ENOTDIR) {
        // A platform folder that names a file: say which part of the path it is.
        for (std::string up = folderOf(folder); !up.empty(); up = folderOf(up)) {
            if (::stat(up.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    return "The folder does not exist: " + up + " is a file, not a folder.";
                }
                break;
            }
        }
    }
    struct stat link;
    if (err == ENOENT && ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        return "The folder is a link to nothing.";
    }
    if (err == ENOENT || err == ENOTDIR) {
        return "The folder does not exist.";
    }
    return std::string("The folder cannot be reached (") + std::strerror(err) + ").";
}

/// Why the access library refused a file of kind `kind` ("catalog", "type file", ...) at
/// `path`: what the file itself shows, else what the library's code means for it.
std::string whyRefused(const std::string& path, int32_t code, const char* kind);

/// A node of an item of the set.
TreeNode itemNode(const TreeNode& set, int16_t type, const std::string& name, bool obsolete) {
    TreeNode n;
    n.label = name;
    n.itemType = type;
    n.text1 = set.text1;
    n.text2 = name;
    n.scope = set.scope;
    n.text6 = obsolete ? "~" : "";
    n.setPath = set.setPath;
    return n;
}

TreeNode kindNode(const TreeNode& set, int16_t type, const char* label) {
    TreeNode n = itemNode(set, type, "", false);
    n.label = label;
    return n;
}

/// A text that `call(buffer, length)` hands out under the access library's length rule, however
/// long: the first buffer holds the usual names and paths, a longer text is asked for again at
/// its own length. False when the library refuses it.
template <typename Call>
bool readText(Call call, std::string* text) {
    char room[1024];
    uint32_t len = sizeof room;
    VeskErrorCode rc = call(room, &len);
    if (rc == VESK_OK) {
        text->assign(room, len);
        return true;
    }
    if (rc != VESK_ERR_TRUNCATED || call(nullptr, &len) != VESK_OK) {
        return false;
    }
    std::string whole(len + 1, '\0');
    len = static_cast<uint32_t>(whole.size());
    if (call(whole.data(), &len) != VESK_OK) {
        return false;
    }
    whole.resize(len);
    *text = std::move(whole);
    return true;
}

std::string treeName(VeskTypeTree tree) {
    std::string name;
    readText(
        [tree](char* buffer, uint32_t* len) {
            // Each read moves the walk on: the root is read again from the start.
            uint32_t kind = 0;
            VeskScanTypeTree(tree, nullptr, nullptr);
            VeskErrorCode rc =
                VeskReadTypeTreeNode(tree, &kind, nullptr, nullptr, buffer, len, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
            // A node read whole answers that the walk goes on.
            return rc == VESK_ERR_WALK_INCOMPLETE ? VESK_OK : rc;
        },
        &name);
    return name;
}

/// The row under a kind that says why a file of the set adds nothing to it; it stands for the
/// kind, so whatever acts on it acts on the kind.
TreeNode noteNode(const TreeNode& kind, const std::string& path, const std::string& why) {
    TreeNode n = kind;
    n.children.clear();
    n.label = fileNameOf(path) + " cannot be read: " + why + ".";
    return n;
}

void addTypeItems(const std::string& path, TreeNode& set, TreeNode& nvts, TreeNode& cpts,
                  TreeNode& enums) {
    VeskFileHandle file = 0;
    if (VeskErrorCode rc = VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &file); rc != VESK_OK) {
        const std::string why = whyRefused(path, rc, "type file");
        for (TreeNode* kind : {&nvts, &cpts, &enums}) {
            kind->children.push_back(noteNode(*kind, path, why));
        }
        return;
    }
    // Counts are the highest index in use, up to 65535: a 16-bit index would never pass it.
    uint16_t nNvt = 0, nCpt = 0, nEnum = 0;
    VeskGetTypeFileInfo(file, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &nNvt, &nCpt, &nEnum);
    for (uint32_t n = 1; n <= nNvt; ++n) {
        const auto i = static_cast<uint16_t>(n);
        VeskTypeTree tree = 0;
        if (VeskGetNVT(file, i, &tree) != VESK_OK) {
            continue;
        }
        uint8_t obsolete = 0;
        VeskGetNVTObsolete(file, i, &obsolete);
        nvts.children.push_back(itemNode(set, 5, treeName(tree), obsolete != 0));
        VeskFreeTypeTree(tree);
    }
    for (uint32_t n = 1; n <= nCpt; ++n) {
        const auto i = static_cast<uint16_t>(n);
        VeskTypeTree tree = 0;
        if (VeskGetCPT(file, i, &tree, nullptr, nullptr, nullptr, nullptr, nullptr) != VESK_OK) {
            continue;
        }
        uint8_t obsolete = 0;
        VeskGetCPTObsolete(file, i, &obsolete);
        cpts.children.push_back(itemNode(set, 7, treeName(tree), obsolete != 0));
        VeskFreeTypeTree(tree);
    }
    for (uint32_t n = 1; n <= nEnum; ++n) {
        const auto i = static_cast<uint16_t>(n);
        std::string name;
        if (readText(
                [file, i](char* buffer, uint32_t* len) {
                    return VeskSelectEnumSet(file, i, buffer, len, nullptr, nullptr);
                },
                &name)) {
            enums.children.push_back(itemNode(set, 11, name, false));
        }
    }
    VeskCloseFile(file);
}

void addProfileItems(const std::string& path, TreeNode& set, TreeNode& fpts) {
    VeskFileHandle file = 0;
    if (VeskErrorCode rc = VeskOpenFile(path.c_str(), VESK_FILE_FPT, 0, 1, &file); rc != VESK_OK) {
        fpts.children.push_back(noteNode(fpts, path, whyRefused(path, rc, "profile file")));
        return;
    }
    uint16_t count = 0;
    VeskGetFPTFileInfo(file, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    for (uint32_t n = 1; n <= count; ++n) {
        const auto i = static_cast<uint16_t>(n);
        std::string name;
        if (!readText(
                [file, i](char* buffer, uint32_t* len) {
                    return VeskGetFPT(file, i, nullptr, buffer, len, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                },
                &name)) {
            continue;
        }
        uint8_t obsolete = 0;
        VeskGetFPTObsolete(file, i, &obsolete);
        fpts.children.push_back(itemNode(set, 9, name, obsolete != 0));
    }
    VeskCloseFile(file);
}

TreeNode setNode(const SetFiles& files, uint8_t scope) {
    std::string name;
    for (const auto& f : files.files) {
        if (f.kind == VESK_FILE_TYPE || name.empty()) {
            name = baseName(f.path);
        }
    }
    TreeNode set;
    set.label = name;
    set.itemType = 2;
    set.text1 = name;
    set.scope = scope;
    set.setPath = files.files.empty() ? name : folderOf(files.files.front().path) + "/" + name;
    TreeNode nvts = kindNode(set, 4, "Network Variable Types");
    TreeNode cpts = kindNode(set, 6, "Configuration Property Types");
    TreeNode fpts = kindNode(set, 8, "Functional Profiles");
    TreeNode enums = kindNode(set, 10, "Enumerations");
    TreeNode languages = kindNode(set, 12, "Language Files");
    TreeNode formats = kindNode(set, 15, "Formats");
    for (size_t i = 0; i < files.files.size(); ++i) {
        const FileEntry& f = files.files[i];
        // A file the catalog lists twice is shown once.
        const auto same = [&f](const FileEntry& e) { return e.kind == f.kind && e.path == f.path; };
        if (std::any_of(files.files.begin(), files.files.begin() + static_cast<ptrdiff_t>(i),
                        same)) {
            continue;
        }
        switch (f.kind) {
            case VESK_FILE_TYPE:
                set.unreadTypeFiles.push_back(f.path);
                break;
            case VESK_FILE_FPT:
                set.unreadProfileFiles.push_back(f.path);
                break;
            case VESK_FILE_LANGUAGE: {
                TreeNode strings = itemNode(set, 14, "", false);
                strings.text5 = extension(f.path);
                strings.label = "Resource Strings (" + strings.text5 + ")";
                strings.file = f.path;
                languages.children.push_back(std::move(strings));
                break;
            }
            case VESK_FILE_FORMAT: {
                TreeNode format = itemNode(set, 16, baseName(f.path), false);
                format.label = baseName(f.path) + ".fmt";
                format.file = f.path;
                formats.children.push_back(std::move(format));
                break;
            }
            default:
                break;
        }
    }
    for (TreeNode* kind : {&nvts, &cpts, &fpts, &enums, &languages, &formats}) {
        set.children.push_back(std::move(*kind));
    }
    return set;
}

/// The positions of the kinds that a set's type and profile files fill.
enum SetKind : size_t { kNvts, kCpts, kFpts, kEnums, kSetKinds = 6 };

/// The name of the catalog file in folder as the folder spells it ("" when there is none).
std::string catalogFileName(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (platform::base::equalsNoCase(entry->d_name, "vesk.cat")) {
            return entry->d_name;
        }
    }
    return {};
}

std::string whyRefused(const std::string& path, int32_t code, const char* kind) {
    // The library's system texts are per thread: taken before anything else calls it.
    const std::string text = veskErrorText(code);
    if (std::string why = whyUnreadable(path, true); !why.empty()) {
        return why;
    }
    switch (code) {
        case VESK_ERR_TRUNCATED:
            return "it is cut short (its XML ends before it is complete)";
        case VESK_ERR_BAD_CHECKSUM:
            // The library names the entry when the XML is whole and one of its values is wrong.
            if (text != "Bad checksum.") {
                return "it is damaged (" + text + ")";
            }
            return "it is damaged (not well-formed XML, or an entry with a missing or wrong value)";
        case VESK_ERR_WRONG_VERSION:
        case VESK_ERR_WRONG_FORMAT_VERSION:
            // The library names the version it found and those it reads.
            if (code == VESK_ERR_WRONG_VERSION && text != "Wrong version.") {
                return "its format version is not one that can be read (" + text + ")";
            }
            return "its format version is not one that can be read";
        case VESK_ERR_WRONG_FILE_TYPE:
        case VESK_ERR_NOT_CATALOG:
        case VESK_ERR_NOT_TYPE_FILE:
        case VESK_ERR_NOT_FPT_FILE:
            return std::string("it is not a ") + kind;
        default:
            return "the access library refused it (" + text + ")";
    }
}

}  // namespace

std::string veskErrorText(int32_t code) {
    char text[256] = {};
    uint32_t len = sizeof text;
    if (VeskGetDRFAPIErrorString(code, text, &len) != VESK_OK) {
        return "error " + std::to_string(code);
    }
    return text;
}

std::string whyRowFileUnreadable(const TreeNode& row) {
    if (row.file.empty()) {
        return {};
    }
    if (row.itemType != 14) {
        return whyUnreadable(row.file, true);
    }
    VeskFileHandle file = 0;
    VeskErrorCode rc = VeskOpenFile(row.file.c_str(), VESK_FILE_LANGUAGE, 0, 1, &file);
    if (rc != VESK_OK) {
        return whyRefused(row.file, rc, "language file");
    }
    VeskCloseFile(file);
    return {};
}

void readSetItems(TreeNode* set) {
    if (set->itemType != 2 || set->children.size() != kSetKinds) {
        return;
    }
    std::vector<TreeNode>& kinds = set->children;
    for (const std::string& path : set->unreadTypeFiles) {
        addTypeItems(path, *set, kinds[kNvts], kinds[kCpts], kinds[kEnums]);
    }
    for (const std::string& path : set->unreadProfileFiles) {
        addProfileItems(path, *set, kinds[kFpts]);
    }
    set->unreadTypeFiles.clear();
    set->unreadProfileFiles.clear();
}

bool readCatalogTree(const std::string& folder, TreeNode* root, std::string* err) {
    TreeNode top;
    if (!readCatalogSets(folder, &top, err)) {
        return false;
    }
    // Sets sit at the top or in a folder of the top.
    for (TreeNode& node : top.children) {
        readSetItems(&node);
        for (TreeNode& set : node.children) {
            readSetItems(&set);
        }
    }
    *root = std::move(top);
    return true;
}

bool readCatalogSets(const std::string& folder, TreeNode* root, std::string* err) {
    if (folder.empty()) {
        *err = "No catalog folder was given.";
        return false;
    }
    VeskCatalogHandle cat = 0;
    VeskErrorCode rc = VeskOpenCatalog(folder.c_str(), 1, &cat);
    if (rc != VESK_OK) {
        // The library's texts do not tell a missing folder or catalog from other failures.
        if (std::string why = whyNoFolder(folder); !why.empty()) {
            *err = std::move(why);
        } else if (rc == VESK_ERR_NOT_FOUND) {
            *err = "The folder holds no catalog (vesk.cat).";
        } else if (const std::string name = catalogFileName(folder); name.empty()) {
            *err = veskErrorText(rc);
        } else {
            // The library's texts name no file, and one code stands for an empty file, a
            // damaged one and a bad entry alike.
            const std::string why = whyRefused(folder + "/" + name, rc, "catalog");
            *err = why == "it is a folder" || why == "it is not a regular file"
                       ? "The catalog file " + name + " is not a regular file."
                       : "The catalog file " + name + " cannot be read: " + why + ".";
        }
        return false;
    }
    uint16_t nFolders = 0, nLang = 0, nType = 0, nFpt = 0, nFmt = 0;
    VeskGetCatalogInfo(cat, nullptr, &nFolders, &nLang, &nType, &nFpt, &nFmt);
    TreeNode top;
    top.label = "Catalog " + folder;
    top.itemType = 1;
    top.text1 = folder;
    std::vector<TreeNode> folderNodes;
    for (uint32_t n = 1; n <= nFolders; ++n) {
        const auto i = static_cast<uint16_t>(n);
        std::string path;
        readText([cat, i](char* buffer,
                          uint32_t* len) { return VeskCatalogGetDir(cat, i, buffer, len); },
                 &path);
        TreeNode f;
        f.label = path;
        f.itemType = 3;
        f.text1 = path;
        folderNodes.push_back(std::move(f));
    }
    std::map<SetKey, SetFiles> sets;
    std::vector<SetKey> order;
    const std::pair<VeskFileType, uint16_t> kinds[] = {{VESK_FILE_TYPE, nType},
                                                       {VESK_FILE_FPT, nFpt},
                                                       {VESK_FILE_LANGUAGE, nLang},
                                                       {VESK_FILE_FORMAT, nFmt}};
    for (const auto& [kind, count] : kinds) {
        for (uint32_t n = 1; n <= count; ++n) {
            const auto i = static_cast<uint16_t>(n);
            uint8_t scope = 0;
            VeskByteArray pid = nullptr;
            uint16_t dir = 0;
            std::string path;
            if (VeskCatalogGetFile(cat, kind, i, &scope, &pid, &dir, nullptr, nullptr, nullptr,
                                   nullptr, nullptr) != VESK_OK) {
                continue;
            }
            // A folder's path may be longer than any buffer kept for it.
            if (!readText(
                    [cat, k = kind, i](char* buffer, uint32_t* len) {
                        return VeskCatalogGetFile(cat, k, i, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, buffer, len);
                    },
                    &path)) {
                if (pid) {
                    VeskFreeByteArray(pid);
                }
                continue;
            }
            SetKey key;
            if (pid) {
                std::memcpy(key.pid.data(), pid, 8);
                VeskFreeByteArray(pid);
            }
            key.scope = scope;
            key.folder = dir;
            key.name = platform::base::toUpper(baseName(path));
            auto [it, fresh] = sets.try_emplace(key);
            if (fresh) {
                order.push_back(key);
                it->second.folder = dir;
            }
            it->second.files.push_back({kind, path});
        }
    }
    VeskCloseCatalog(cat);
    for (const SetKey& key : order) {
        const SetFiles& files = sets[key];
        TreeNode set = setNode(files, key.scope);
        if (files.folder >= 1 && files.folder <= folderNodes.size()) {
            folderNodes[files.folder - 1].children.push_back(std::move(set));
        } else {
            top.children.push_back(std::move(set));
        }
    }
    for (auto& f : folderNodes) {
        top.children.push_back(std::move(f));
    }
    *root = std::move(top);
    return true;
}

bool createCatalog(const std::string& folder, std::string* err) {
    if (folder.empty()) {
        *err = "No catalog folder was given.";
        return false;
    }
    ::mkdir(folder.c_str(), 0777);
    VeskCatalogHandle cat = 0;
    VeskErrorCode rc = VeskOpenCatalog(folder.c_str(), 0, &cat);
    if (rc == VESK_OK) {
        rc = VeskCatalogRefresh(cat);
        VeskCloseCatalog(cat);
    }
    if (rc != VESK_OK) {
        *err = veskErrorText(rc);
        return false;
    }
    return true;
}

bool refreshCatalog(const std::string& folder, std::string* err) {
    // Opened for writing, a folder without a catalog file would get a new, empty one.
    if (folder.empty() || catalogFileName(folder).empty()) {
        return true;
    }
    VeskCatalogHandle cat = 0;
    VeskErrorCode rc = VeskOpenCatalog(folder.c_str(), 0, &cat);
    // The library's reason is its last call's: taken before the catalog closes.
    std::string why;
    if (rc == VESK_OK) {
        rc = VeskCatalogRefresh(cat);
        if (rc != VESK_OK) {
            why = veskErrorText(rc);
        }
        VeskCloseCatalog(cat);
    } else {
        why = veskErrorText(rc);
    }
    if (rc != VESK_OK) {
        *err = "The catalog cannot be brought up to date with its folders: " + why;
        return false;
    }
    return true;
}

}  // namespace plentor
