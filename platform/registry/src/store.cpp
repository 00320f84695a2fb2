// Where each hive's files are, and the load, lock and commit steps around every call.
#include "store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hive_text.h"
#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/case.h"
#include "platform/base/error_text.h"
#include "platform/base/file_system.h"

namespace platform::registry::detail {

namespace {

struct FileId {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    uint32_t mode = 0;
    bool link = false;  // the path itself is a symbolic link
    bool operator==(const FileId&) const = default;
};

// A hive is a text of keys: anything larger is no hive, and reading it would only fill memory.
constexpr uint64_t kMaxHiveBytes = uint64_t(64) << 20;

struct HiveState {
    std::string folder, file, lockFile, volatileFolder, volatileFile;
    bool loaded = false;
    FileId fileId, volatileId;
    std::string bootId;
    std::unique_ptr<Node> root;
    bool damaged = false;
    std::string damage;
    std::string fileText;      // what the hive file holds now
    std::string volatileText;  // the volatile keys the volatile file holds now ("" when none)
    bool inBatch = false;      // a Batch holds the lock: changes stay in memory until it commits
    bool batchChanged = false;
};

// Every piece of process state is a function-local static: the registry is used from load-time
// constructors of other libraries.
// Recursive: a thread in a Batch holds it for the batch's life and calls on as usual.
std::recursive_mutex& mutex() {
    static std::recursive_mutex m;
    return m;
}

std::map<std::string, std::unique_ptr<HiveState>>& states() {
    static std::map<std::string, std::unique_ptr<HiveState>> s;
    return s;
}

std::atomic<base::FileSystem*>& fsHook() {
    static std::atomic<base::FileSystem*> f{nullptr};
    return f;
}

base::FileSystem& fs() {
    base::FileSystem* f = fsHook().load();
    return f ? *f : base::realFileSystem();
}

std::atomic<int> gReadOnly[2];
std::atomic<int> gWritesLeft{-1};

std::string& bootIdHook() {
    static std::string s;
    return s;
}

thread_local std::string tLastMessage;

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeFolder() {
    std::string home = envValue("HOME");
    if (!home.empty())
        return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::string absolute(std::string path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        return std::string(cwd) + "/" + path;
    return path;
}

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string currentBootId() {
    {
        std::string hook = bootIdHook();
        if (!hook.empty())
            return hook;
    }
    std::string env = envValue("MIRABUS_BOOT_ID");
    if (!env.empty())
        return env;
    static const std::string system = [] {
        std::string id;
        if (!base::readWholeFile(base::realFileSystem(), "/proc/sys/kernel/random/boot_id", &id)) {
            return std::string("unknown");
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        return id;
    }();
    return system;
}

FileId statId(const std::string& path) {
    base::FileStatus st;
    FileId id;
    const bool found = fs().lstat(path, &st) == 0;
    const bool absent = !found && errno == ENOENT;
    const bool link = found && S_ISLNK(st.mode);
    // Only a link, or a look that failed otherwise, needs a second one: else the first saw what
    // a stat would see, or that nothing is there.
    bool known = found && !link;
    if (link || (!found && !absent)) {
        known = fs().stat(path, &st) == 0;
    }
    if (known) {
        id = {true, st.device, st.inode, st.size, st.mtimeNs, st.ctimeNs, st.mode};
    }
    id.link = link;
    return id;
}

// Reads a file and the identity of what was read. 0, ENOENT for a missing file, or errno; a
// file that is refused gives EPERM (others may write it) or EINVAL with the reason in *why.
int readFile(const std::string& path, std::string* text, FileId* id, std::string* why) {
    const bool link = statId(path).link;
    base::FileStatus st;
    st.mode = 0;
    const base::BoundedRead read = base::readBoundedFile(fs(), path, kMaxHiveBytes, text, &st);
    if (st.mode != 0) {
        *id = {true, st.device, st.inode, st.size, st.mtimeNs, st.ctimeNs, st.mode, link};
    } else {
        *id = FileId{};
        id->link = link;
    }
    if (read.refusal != base::ReadRefusal::None) {
        *why = read.why;
        return EINVAL;
    }
    if (!read) {
        if (read.error == ENOENT && link) {
            *why = "the file is a symbolic link that names no file";
            return EINVAL;
        }
        return read.error;
    }
    // Hives only ever hold keys that others may run: refuse one that anyone else may write.
    if (st.mode & 022)
        return EPERM;
    return 0;
}

Result fromErrno(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
        case EROFS:
            return kAccessDenied;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case ENOMEM:
            return kOutOfMemory;
        default:
            return kRegistryIoFailed;
    }
}

void addPredefined(Hive hive, Node& root) {
    auto ensure = [](Node& parent, std::string_view name) {
        Node* n = parent.child(name);
        return n ? n : parent.addChild(name, false);
    };
    if (hive == Hive::CurrentUser) {
        ensure(root, "Software");
    } else {
        ensure(*ensure(root, "SOFTWARE"), "Classes");
    }
}

constexpr std::string_view kBootLine = "; boot-id ";

Result damagedHive(HiveState& s, const std::string& file, int line, const std::string& why) {
    std::string message = file;
    if (line > 0)
        message += ":" + std::to_string(line);
    message += ": " + why + "; the registry refuses this file and leaves it as it is";
    if (!s.damaged || s.damage != message) {
        std::fprintf(stderr, "registry: %s\n", message.c_str());
    }
    s.damaged = true;
    s.damage = message;
    s.root.reset();
    setLastMessage(message);
    return kRegistryCorrupt;
}

// Loads the hive's files when they changed since they were read, or always when forced.
Result refresh(Hive hive, HiveState& s, bool force) {
    FileId fid = statId(s.file);
    FileId vid = statId(s.volatileFile);
    std::string boot = currentBootId();
    if (!force && s.loaded && fid == s.fileId && vid == s.volatileId && boot == s.bootId) {
        if (s.damaged) {
            setLastMessage(s.damage);
            return kRegistryCorrupt;
        }
        return kSuccess;
    }
    s.loaded = false;
    // What was read is remembered, damaged or not, so an unchanged file is not read again.
    auto remember = [&] {
        s.fileId = fid;
        s.volatileId = vid;
        s.bootId = boot;
        s.loaded = true;
    };
    auto root = std::make_unique<Node>();
    std::string text;
    std::string why;
    int e = readFile(s.file, &text, &fid, &why);
    if (!why.empty()) {
        remember();
        return damagedHive(s, s.file, 0, why);
    }
    if (e == EPERM && fid.exists) {
        remember();
        return damagedHive(s, s.file, 0, "the file may be written by other users");
    }
    if (e != 0 && e != ENOENT) {
        setLastMessage("cannot read " + s.file + ": " + platform::base::systemErrorText(e));
        return fromErrno(e);
    }
    if (e == ENOENT)
        text.clear();
    ParseError pe;
    if (!readHive(text, hiveRootName(hive), Part::Persistent, *root, &pe)) {
        remember();
        return damagedHive(s, s.file, pe.line, pe.message);
    }
    addPredefined(hive, *root);
    std::string volText;
    e = readFile(s.volatileFile, &volText, &vid, &why);
    if (!why.empty()) {
        remember();
        return damagedHive(s, s.volatileFile, 0, why);
    }
    std::string volatileKeys;
    if (e == 0 && volText.substr(0, kBootLine.size()) == kBootLine) {
        std::size_t nl = volText.find('\n');
        std::string id = volText.substr(
            kBootLine.size(), nl == std::string::npos ? std::string::npos : nl - kBootLine.size());
        while (!id.empty() && (id.back() == '\r' || id.back() == ' '))
            id.pop_back();
        if (id == boot) {
            std::string_view body =
                std::string_view(volText).substr(nl == std::string::npos ? volText.size() : nl + 1);
            if (!readHive(body, hiveRootName(hive), Part::Volatile, *root, &pe)) {
                remember();
                return damagedHive(s, s.volatileFile, pe.line + 1, pe.message);
            }
            volatileKeys = writeHive(*root, hiveRootName(hive), Part::Volatile);
        }
        // Another boot id: the keys are gone, as after a restart.
    } else if (e == 0 && !volText.empty()) {
        remember();
        return damagedHive(s, s.volatileFile, 1, "the boot id line is missing");
    } else if (e == EPERM && vid.exists) {
        remember();
        return damagedHive(s, s.volatileFile, 0, "the file may be written by other users");
    } else if (e != 0 && e != ENOENT) {
        setLastMessage("cannot read " + s.volatileFile + ": " + platform::base::systemErrorText(e));
        return fromErrno(e);
    }
    s.root = std::move(root);
    s.fileText = std::move(text);
    s.volatileText = vid.exists ? volatileKeys : std::string();
    remember();
    s.damaged = false;
    s.damage.clear();
    return kSuccess;
}

// The folder for volatile keys must be ours alone: in a shared /tmp someone else could have
// made it, or the folder above it, first.
bool safeVolatileFolder(const std::string& folder) {
    std::vector<std::string> checked{folder};
    if (folder.rfind("/tmp/", 0) == 0)
        checked.push_back(folder.substr(0, folder.rfind('/')));
    for (const std::string& f : checked) {
        base::FileStatus st;
        if (fs().stat(f, &st) != 0)
            return false;
        if (!S_ISDIR(st.mode) || st.owner != geteuid() || (st.mode & 077) != 0)
            return false;
    }
    return true;
}

Result writeText(const std::string& path, const std::string& text) {
    std::string err;
    if (!base::writeFileAtomic(path, text, base::LineEnds::AsIs, &err, &fs(), 0600)) {
        int e = errno;
        setLastMessage(err);
        return fromErrno(e);
    }
    return kSuccess;
}

Result commit(Hive hive, HiveState& s) {
    std::string fileText = writeHive(*s.root, hiveRootName(hive), Part::Persistent);
    std::string volatileKeys = writeHive(*s.root, hiveRootName(hive), Part::Volatile);
    bool fileChanged = fileText != s.fileText;
    bool volatileChanged = volatileKeys != s.volatileText;
    if (!fileChanged && !volatileChanged)
        return kSuccess;
    int left = gWritesLeft.load();
    if (left == 0) {
        setLastMessage("writes are made to fail");
        return kRegistryIoFailed;
    }
    if (left > 0)
        gWritesLeft.store(left - 1);
    if (fileChanged) {
        if (Result r = writeText(s.file, fileText))
            return r;
        s.fileText = std::move(fileText);
    }
    if (volatileChanged) {
        if (volatileKeys.empty()) {
            if (fs().unlink(s.volatileFile) != 0 && errno != ENOENT)
                return fromErrno(errno);
        } else {
            if (!base::makeFolders(fs(), s.volatileFolder, 0700)) {
                int e = errno;
                setLastMessage("cannot create the folder for volatile keys " + s.volatileFolder +
                               ": " + platform::base::systemErrorText(e));
                return fromErrno(e);
            }
            if (!safeVolatileFolder(s.volatileFolder)) {
                setLastMessage(
                    "the folder for volatile keys " + s.volatileFolder +
                    " is refused: it is not private to this user (it must be a folder of this "
                    "user with mode 0700, and under /tmp so must the folder above it); set "
                    "MIRABUS_REGISTRY_VOLATILE to such a folder");
                return kAccessDenied;
            }
            std::string text = std::string(kBootLine) + currentBootId() + "\r\nREGEDIT4\r\n\r\n";
            text += volatileKeys;
            if (Result r = writeText(s.volatileFile, text))
                return r;
        }
        s.volatileText = std::move(volatileKeys);
    }
    s.fileId = statId(s.file);
    s.volatileId = statId(s.volatileFile);
    return kSuccess;
}

HiveState& stateFor(Hive hive) {
    Hive h = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
    std::string folder = absolute(registryFolder());
    std::string volFolder = absolute(volatileFolder());
    std::string name = hiveFileName(h);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(folder)));
    std::string file = folder + "/" + name + ".reg";
    std::string volFile = volFolder + "/" + name + "-" + hash + ".volatile.reg";
    auto& slot = states()[file + "\n" + volFile];
    if (!slot) {
        slot = std::make_unique<HiveState>();
        slot->folder = folder;
        slot->file = file;
        slot->lockFile = folder + "/" + name + ".lock";
        slot->volatileFolder = volFolder;
        slot->volatileFile = volFile;
    }
    return *slot;
}

bool readOnlyLocked(Hive hive, const HiveState& s) {
    Hive h = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
    if (gReadOnly[h == Hive::LocalMachine ? 0 : 1].load())
        return true;
    std::string list = envValue("MIRABUS_REGISTRY_READONLY");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos)
            end = list.size();
        if (base::equalsNoCase(std::string_view(list).substr(start, end - start),
                               hiveFileName(h))) {
            return true;
        }
        start = end + 1;
    }
    if (::access(s.file.c_str(), F_OK) == 0)
        return ::access(s.file.c_str(), W_OK) != 0;
    if (::access(s.folder.c_str(), F_OK) == 0)
        return ::access(s.folder.c_str(), W_OK | X_OK) != 0;
    return false;
}

// Removes the temporary files that a writer killed in the middle left beside a hive file (beside
// the file a symbolic link names, where the writes go). Only the holder of the hive's lock
// writes temporaries, so under the lock every one is stale.
void removeStaleTemporaries(const std::string& given) {
    std::string file = given;
    if (statId(given).link) {
        char resolved[PATH_MAX];
        if (!::realpath(given.c_str(), resolved))
            return;
        file = resolved;
    }
    auto slash = file.rfind('/');
    std::string folder = file.substr(0, slash);
    std::string prefix = "." + file.substr(slash + 1) + ".tmp.";
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), &::closedir);
    if (!d)
        return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d.get())) {
        if (std::string_view(e->d_name).substr(0, prefix.size()) == prefix)
            stale.push_back(folder + "/" + e->d_name);
    }
    for (const auto& f : stale)
        fs().unlink(f);
}

// Holds the hive's lock file, shared by every process that writes the hive.
class FileLock {
public:
    Result acquire(const HiveState& s) {
        if (!base::makeFolders(fs(), s.folder, 0700)) {
            int e = errno;
            setLastMessage("cannot create " + s.folder + ": " + platform::base::systemErrorText(e));
            return fromErrno(e);
        }
        fd_ = fs().open(s.lockFile, O_RDWR | O_CREAT, 0600);
        if (fd_ < 0)
            return fromErrno(errno);
        if (fs().flock(fd_, LOCK_EX) != 0) {
            int e = errno;
            fs().close(fd_);
            fd_ = -1;
            return fromErrno(e);
        }
        return kSuccess;
    }
    ~FileLock() {
        if (fd_ >= 0)
            fs().close(fd_);  // closing lets the lock go
    }

private:
    int fd_ = -1;
};

}  // namespace

const char* hiveFileName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKCU" : "HKLM";
}

const char* hiveRootName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

void setLastMessage(std::string message) {
    tLastMessage = std::move(message);
}

Result withHive(Hive hive, bool write, const std::function<Result(Node& root)>& op) {
    try {
        Hive h = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
        std::lock_guard<std::recursive_mutex> guard(mutex());
        setLastMessage(std::string());
        HiveState& s = stateFor(h);
        if (s.inBatch) {
            // The batch holds the hive's lock and has read the files: nobody else wrote them.
            Result r = op(*s.root);
            if (write && r == kSuccess)
                s.batchChanged = true;
            return r;
        }
        if (!write) {
            if (Result r = refresh(h, s, false))
                return r;
            return op(*s.root);
        }
        if (readOnlyLocked(h, s)) {
            setLastMessage("the hive " + s.file + " may not be written by this user");
            return kAccessDenied;
        }
        FileLock lock;
        if (Result r = lock.acquire(s))
            return r;
        // Every writer replaces the files whole, so a file whose identity is the one last read
        // or written here holds what this process has: it is read again only when it changed.
        if (Result r = refresh(h, s, false))
            return r;
        removeStaleTemporaries(s.file);
        removeStaleTemporaries(s.volatileFile);
        if (Result r = op(*s.root)) {
            s.loaded = false;  // what a failed change left in the keys is read again
            return r;
        }
        Result r = commit(h, s);
        if (r != kSuccess)
            s.loaded = false;  // drop the change that did not reach the file
        return r;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kRegistryIoFailed;
    }
}

bool isReadOnly(Hive hive) {
    try {
        std::lock_guard<std::recursive_mutex> guard(mutex());
        Hive h = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
        HiveState& s = stateFor(h);
        if (!readOnlyLocked(h, s))
            return false;
        setLastMessage("the hive " + s.file + " may not be written by this user");
        return true;
    } catch (...) {
        return true;
    }
}

}  // namespace platform::registry::detail

namespace platform::registry {

std::string registryFolder() {
    std::string v = detail::envValue("MIRABUS_REGISTRY");
    if (!v.empty())
        return v;
    std::string config = detail::envValue("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = detail::homeFolder() + "/.config";
    return config + "/mirabus/registry";
}

std::string volatileFolder() {
    std::string v = detail::envValue("MIRABUS_REGISTRY_VOLATILE");
    if (!v.empty())
        return v;
    std::string runtime = detail::envValue("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/')
        return runtime + "/mirabus/registry";
    return "/tmp/mirabus-" + std::to_string(geteuid()) + "/registry";
}

std::string lastMessage() {
    return detail::tLastMessage;
}

struct Batch::Hold {
    // Released in reverse: the file lock first, then the process's.
    std::unique_lock<std::recursive_mutex> guard{detail::mutex()};
    detail::FileLock lock;
    Hive hive = Hive::LocalMachine;
    detail::HiveState* state = nullptr;
};

Batch::Batch(Hive hive) {
    try {
        auto hold = std::make_unique<Hold>();
        hold->hive = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
        detail::setLastMessage(std::string());
        detail::HiveState& s = detail::stateFor(hold->hive);
        // Nested, read-only, unlockable or unreadable: every call goes its own way and says so.
        if (s.inBatch || detail::readOnlyLocked(hold->hive, s) ||
            hold->lock.acquire(s) != kSuccess ||
            detail::refresh(hold->hive, s, false) != kSuccess) {
            return;
        }
        detail::removeStaleTemporaries(s.file);
        detail::removeStaleTemporaries(s.volatileFile);
        s.inBatch = true;
        s.batchChanged = false;
        hold->state = &s;
        hold_ = std::move(hold);
    } catch (...) {
        hold_.reset();
    }
}

Batch::~Batch() {
    end(false);
}

Result Batch::commit() {
    if (!hold_) {
        return kSuccess;
    }
    detail::HiveState& s = *hold_->state;
    Result r = kSuccess;
    if (s.batchChanged) {
        try {
            detail::setLastMessage(std::string());
            r = detail::commit(hold_->hive, s);
        } catch (const std::bad_alloc&) {
            r = kOutOfMemory;
        } catch (...) {
            r = kRegistryIoFailed;
        }
    }
    end(r == kSuccess);
    return r;
}

void Batch::end(bool kept) {
    if (!hold_) {
        return;
    }
    detail::HiveState& s = *hold_->state;
    if (s.batchChanged && !kept) {
        s.loaded = false;  // the keys in memory are what the files do not hold: read them again
    }
    s.inBatch = false;
    s.batchChanged = false;
    hold_.reset();
}

namespace hooks {

void setFileSystem(base::FileSystem* fs) {
    detail::fsHook().store(fs);
}

void setReadOnly(Hive hive, bool readOnly) {
    Hive h = hive == Hive::ClassesRoot ? Hive::LocalMachine : hive;
    detail::gReadOnly[h == Hive::LocalMachine ? 0 : 1].store(readOnly ? 1 : 0);
}

void failWritesAfter(int n) {
    detail::gWritesLeft.store(n < 0 ? -1 : n);
}

void setBootId(const std::string& bootId) {
    std::lock_guard<std::recursive_mutex> guard(detail::mutex());
    detail::bootIdHook() = bootId;
}

}  // namespace hooks

}  // namespace platform::registry
