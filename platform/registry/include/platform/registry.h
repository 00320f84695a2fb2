// The registry: keys and values kept in REGEDIT4 text files, one a hive, with Win32-style codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base {
class FileSystem;
}

namespace platform::registry {

/// Result of every call: 0 or one of the Win32 error numbers below.
using Result = int32_t;
inline constexpr Result kSuccess = 0;
inline constexpr Result kFileNotFound = 2;  ///< key or value missing
inline constexpr Result kAccessDenied = 5;  ///< outside the handle's access, read-only hive,
                                            ///< or a plain delete of a key with subkeys
inline constexpr Result kOutOfMemory = 14;
inline constexpr Result kDiskFull = 112;
inline constexpr Result kInvalidParameter = 87;    ///< bad path, name or handle
inline constexpr Result kMoreData = 234;           ///< the value is longer than the capacity
inline constexpr Result kNoMoreItems = 259;        ///< enumeration index past the end
inline constexpr Result kRegistryCorrupt = 1015;   ///< the hive file does not parse
inline constexpr Result kRegistryIoFailed = 1016;  ///< the hive file could not be written
inline constexpr Result kKeyDeleted = 1018;        ///< the handle's key was deleted meanwhile
inline constexpr Result kChildMustBeVolatile = 1021;
inline constexpr Result kUnsupportedType = 1630;  ///< a typed read met a value of another type

/// Value types.
inline constexpr uint32_t kTypeNone = 0;
inline constexpr uint32_t kTypeText = 1;       ///< REG_SZ: Latin-1 bytes, normally with a NUL
inline constexpr uint32_t kTypeBinary = 3;     ///< REG_BINARY
inline constexpr uint32_t kTypeDword = 4;      ///< REG_DWORD: 4 bytes, little-endian
inline constexpr uint32_t kTypeMultiText = 7;  ///< REG_MULTI_SZ: texts, each with a NUL, then a NUL

/// Access rights of a handle.
inline constexpr uint32_t kQueryValue = 0x0001;
inline constexpr uint32_t kSetValue = 0x0002;
inline constexpr uint32_t kCreateSubKey = 0x0004;
inline constexpr uint32_t kEnumerateSubKeys = 0x0008;
inline constexpr uint32_t kRead = kQueryValue | kEnumerateSubKeys;
inline constexpr uint32_t kWrite = kSetValue | kCreateSubKey;
inline constexpr uint32_t kAllAccess = kRead | kWrite;

/// Capacity meaning "no limit" for readText.
inline constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

enum class Hive {
    LocalMachine,  ///< HKLM.reg
    CurrentUser,   ///< HKCU.reg
    ClassesRoot,   ///< HKLM SOFTWARE\Classes
};

/// What create found for the last component of its path.
enum class Disposition { CreatedNew = 1, OpenedExisting = 2 };

/// A key created volatile lives only until the next system start.
enum class Lifetime { Persistent, Volatile };

/// Whether readText accepts a value of any type or only a text (REG_SZ).
enum class TypeRule { AnyType, RequireText };

struct KeyInfo {
    uint32_t subKeys = 0;
    uint32_t values = 0;
    uint32_t maxSubKeyNameLength = 0;
    uint32_t maxValueNameLength = 0;
    uint32_t maxValueDataSize = 0;
};

/// A handle to a key: its hive, its path as first spelt, and its access rights. It holds no
/// file or lock; every call finds the key again, sees what other processes wrote, and commits
/// a change to the hive file before it returns. Copying a handle is cheap.
///
/// Key and value names ignore case (ASCII and Latin-1 letters) and keep the spelling they were
/// created with. A path is components joined by '\'; a component is 1 to 255 bytes, none below
/// 0x20. No call throws.
class Key {
public:
    /// A closed handle: every call on it gives kInvalidParameter.
    Key() = default;

    /// The predefined key of a hive, with all access rights. HKLM "SOFTWARE",
    /// "SOFTWARE\Classes" and HKCU "Software" always exist and cannot be deleted.
    static Key root(Hive hive);

    bool isOpen() const { return open_; }
    /// Path below the hive's root, components as first spelt ("" for the root).
    const std::string& path() const { return path_; }
    Hive hive() const { return hive_; }
    uint32_t access() const { return access_; }
    /// Makes the handle closed; never fails.
    void close() { *this = Key(); }

    /// Opens an existing key below this one ("" reopens this key) with the given rights.
    /// Asking a write right of a read-only hive gives kAccessDenied; a missing key gives
    /// kFileNotFound. out is changed only on success.
    Result open(std::string_view subKey, uint32_t access, Key& out) const;

    /// Opens the key, creating it and any missing ancestor. Creating needs kCreateSubKey on this
    /// handle. A volatile create makes every key it creates volatile; a key that exists keeps
    /// its kind; a persistent key cannot be made under a volatile one (kChildMustBeVolatile).
    Result create(std::string_view subKey, uint32_t access, Key& out,
                  Disposition* disposition = nullptr,
                  Lifetime lifetime = Lifetime::Persistent) const;

    /// Sets a value ("" is the default value) to exact bytes: no NUL is added or removed. An
    /// existing value keeps its place and spelling; a new one goes last. Needs kSetValue.
    Result setValue(std::string_view name, uint32_t type, std::string_view bytes) const;
    /// A text value: the bytes and one NUL.
    Result setText(std::string_view name, std::string_view text) const;
    Result setDword(std::string_view name, uint32_t value) const;
    Result setBinary(std::string_view name, std::string_view bytes) const;
    Result setMultiText(std::string_view name, const std::vector<std::string>& texts) const;

    /// The Win32 query: *size holds the capacity of data on entry and the stored length on
    /// return. With data null only the length is told. A value longer than the capacity gives
    /// kMoreData and leaves data untouched. type, data and size may each be null (size null
    /// with data given means capacity 0). Needs kQueryValue.
    Result queryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;

    /// The whole value, type and exact bytes. Needs kQueryValue.
    Result readValue(std::string_view name, uint32_t* type, std::string* bytes) const;

    /// A text: the stored bytes up to the first NUL, or all of them when there is none.
    /// Missing gives kFileNotFound; more than maxBytes stored bytes (the NUL counts) gives
    /// kMoreData; a value of another type under RequireText gives kUnsupportedType. *text is
    /// changed only on success.
    Result readText(std::string_view name, std::string* text, uint32_t maxBytes = kNoLimit,
                    TypeRule rule = TypeRule::RequireText) const;

    /// A DWORD: anything but 4 bytes of type kTypeDword gives kUnsupportedType.
    Result readDword(std::string_view name, uint32_t* value) const;

    /// A multi-text value as its texts; another type gives kUnsupportedType.
    Result readMultiText(std::string_view name, std::vector<std::string>* texts) const;

    /// Counts and longest lengths of this key's subkeys and values. Needs kQueryValue.
    Result info(KeyInfo* info) const;

    /// The index-th subkey, in ascending order of names ignoring case; kNoMoreItems past the
    /// end. Volatile and persistent subkeys enumerate together. Needs kEnumerateSubKeys.
    Result enumKey(uint32_t index, std::string* name) const;

    /// The index-th value in creation order; kNoMoreItems past the end. Needs kQueryValue.
    Result enumValue(uint32_t index, std::string* name, uint32_t* type = nullptr,
                     std::string* data = nullptr) const;

    /// Deletes a value; kFileNotFound when it is missing. Needs kSetValue.
    Result deleteValue(std::string_view name) const;

    /// Deletes the subkey (not "") with its values; kAccessDenied when it has subkeys, when it
    /// is a predefined key or when the hive is read-only. The handle's rights are not asked.
    Result deleteKey(std::string_view subKey) const;

    /// Deletes the subkey (not "") with all its subkeys and values, volatile ones included;
    /// kAccessDenied for a predefined key or a read-only hive.
    Result deleteTree(std::string_view subKey) const;

private:
    Key(Hive hive, std::string path, uint32_t access)
        : open_(true), hive_(hive), path_(std::move(path)), access_(access) {}

    bool open_ = false;
    Hive hive_ = Hive::LocalMachine;
    std::string path_;
    uint32_t access_ = 0;
};

/// The changes of one hive gathered into one commit. While a batch lives, this process holds
/// the hive's lock (registry calls of other threads wait), every change to the hive is made in
/// memory only and succeeds or fails there, and reads see it; commit() then writes the files
/// once, so other processes see all of the changes or none. A batch that ends without commit(),
/// or whose commit fails, leaves the files as they were. A batch that cannot take the hive (it
/// is read-only, locked away or damaged), or one begun inside another of the same hive, holds
/// nothing: each call commits on its own as usual and commit() gives kSuccess.
class Batch {
public:
    explicit Batch(Hive hive);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    /// Writes what changed since the batch began; the batch is over afterwards.
    Result commit();

private:
    struct Hold;
    void end(bool kept);
    std::unique_ptr<Hold> hold_;
};

/// The system text of a result code ("Access is denied."), or "" for an unknown one.
std::string systemMessage(Result code);

/// The last failure message of this thread that says more than its code, e.g. the file and
/// line where a hive does not parse; "" when the last call that touched the hive files left
/// none.
std::string lastMessage();

/// What to tell a user about a failed call that gave `code`: lastMessage() when there is one,
/// else systemMessage(code), else "registry error <code>".
std::string failureText(Result code);

/// Where the hive files live: $MIRABUS_REGISTRY, else $XDG_CONFIG_HOME/mirabus/registry,
/// else ~/.config/mirabus/registry. Read again at every call.
std::string registryFolder();

/// Where volatile keys live: $MIRABUS_REGISTRY_VOLATILE, else $XDG_RUNTIME_DIR/mirabus/registry,
/// else /tmp/mirabus-<uid>/registry.
std::string volatileFolder();

/// Hooks for tests. They act on the whole process.
namespace hooks {

/// Routes every file-system call of the registry through fs (null: the real one).
void setFileSystem(base::FileSystem* fs);

/// Makes a hive read-only as for a user without the right to write it (also set by the
/// environment variable MIRABUS_REGISTRY_READONLY, a list such as "HKLM" or "HKLM,HKCU").
void setReadOnly(Hive hive, bool readOnly);

/// After n more successful writes every write fails with kRegistryIoFailed; -1 turns it off.
void failWritesAfter(int n);

/// Uses this boot id instead of the system's (also set by MIRABUS_BOOT_ID); "" restores it.
void setBootId(const std::string& bootId);

}  // namespace hooks

}  // namespace platform::registry
