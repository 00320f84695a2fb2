// One compiled format file: its specs grouped by type name, bound lazily to its type file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferlix/export.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"
#include "ferlix/fmt_spec.h"

class fmtManager;

namespace ferlix {
class BindingReads;
class FormatFileBuilder;
class FormatStore;
class KeptFiles;
struct StagedSpecs;
struct TreeRoot;
struct UnreadTypeFile;
/// Lets go of a file's reference to its storage.
struct FormatStoreRelease {
    void operator()(FormatStore* store) const noexcept;
};
}  // namespace ferlix

/// The formats of one type: ascending by full name, with the marks the format file gave.
class FERLIX_API fmtTypeGroup {
public:
    /// One format: the format spec (owned) and whether it has been bound to its type tree.
    struct Node {
        std::unique_ptr<fmtSpec> spec;
        bool bound = false;
    };

private:
    // A name as the index orders it: its first 24 bytes, zero-padded, kept in the key itself
    // so that a search mostly compares without reaching the text, then the rest of the text
    // (the format's own, no copy). Names hold no NUL byte, so names of at most 24 bytes with
    // equal numbers are equal.
    struct Key {
        static constexpr std::size_t kInline = 24;
        explicit Key(std::string_view text);
        Key(uint64_t h, uint64_t l, uint64_t t, std::string_view text)
            : high(h), low(l), tail(t), name(text) {}
        uint64_t high = 0;  // bytes 0..7, the first the most significant
        uint64_t low = 0;   // bytes 8..15
        uint64_t tail = 0;  // bytes 16..23
        std::string_view name;
    };
    // Byte-wise order of the names, the same as std::string's.
    struct KeyLess {
        bool operator()(const Key& a, const Key& b) const {
            if (a.high != b.high) {
                return a.high < b.high;
            }
            if (a.low != b.low) {
                return a.low < b.low;
            }
            if (a.tail != b.tail) {
                return a.tail < b.tail;
            }
            if (a.name.size() <= Key::kInline && b.name.size() <= Key::kInline) {
                return false;
            }
            return a.name.substr(std::min(a.name.size(), Key::kInline)) <
                   b.name.substr(std::min(b.name.size(), Key::kInline));
        }
    };
    // Every node by its name, equal names in arrival order. The index holds the nodes
    // themselves, whose places stay put as the group grows or moves.
    using Index = std::pmr::multimap<Key, Node, KeyLess>;

    /// The nodes in name order, as a range of nodes over the index.
    template <typename IndexIt, typename NodeT>
    class Range {
    public:
        class iterator {
        public:
            using iterator_category = std::bidirectional_iterator_tag;
            using value_type = Node;
            using difference_type = std::ptrdiff_t;
            using pointer = NodeT*;
            using reference = NodeT&;
            iterator() = default;
            explicit iterator(IndexIt it) : it_(it) {}
            reference operator*() const { return it_->second; }
            pointer operator->() const { return &it_->second; }
            iterator& operator++() {
                ++it_;
                return *this;
            }
            iterator operator++(int) { return iterator(it_++); }
            iterator& operator--() {
                --it_;
                return *this;
            }
            iterator operator--(int) { return iterator(it_--); }
            bool operator==(const iterator& other) const { return it_ == other.it_; }
            bool operator!=(const iterator& other) const { return it_ != other.it_; }

        private:
            IndexIt it_{};
        };
        Range(IndexIt first, IndexIt last, std::size_t size)
            : first_(first), last_(last), size_(size) {}
        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(last_); }
        NodeT& front() const { return first_->second; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }

    private:
        IndexIt first_;
        IndexIt last_;
        std::size_t size_;
    };

public:
    using NodeList = Range<Index::iterator, Node>;
    using ConstNodeList = Range<Index::const_iterator, const Node>;

    /// An empty group whose nodes come from the default memory resource.
    fmtTypeGroup();
    /// An empty group whose nodes come from the resource, which must outlive the group.
    explicit fmtTypeGroup(std::pmr::memory_resource* resource);
    ~fmtTypeGroup();
    fmtTypeGroup(const fmtTypeGroup&) = delete;
    fmtTypeGroup& operator=(const fmtTypeGroup&) = delete;
    /// The moved group keeps the nodes, in their places, and their resource.
    fmtTypeGroup(fmtTypeGroup&&) noexcept;
    // Assigning could move the nodes to another resource, away from the marks that point at them.
    fmtTypeGroup& operator=(fmtTypeGroup&&) = delete;

    /// Inserts the format spec at its place by name (after formats of an equal name) and takes its
    /// marks: "*" makes it the default, "+" the SI default when its name holds "#SI", else the
    /// US default when it holds "#US". A later mark replaces an earlier one. Logarithmic in the
    /// number of formats; the name is the format's at this call (a group's formats keep theirs).
    Node& Add(std::unique_ptr<fmtSpec> spec);

    /// The formats in name order; valid until the next Add.
    NodeList Formats() { return NodeList(byName_.begin(), byName_.end(), byName_.size()); }
    ConstNodeList Formats() const {
        return ConstNodeList(byName_.begin(), byName_.end(), byName_.size());
    }
    const Node* Default() const { return default_; }
    const Node* SiDefault() const { return siDefault_; }
    const Node* UsDefault() const { return usDefault_; }

    /// The format that the marks and the current locale settings choose; null only for an
    /// empty group. Follows the settings as they are at each call. Call under the manager's lock.
    Node* Choose();
    /// The node whose full name is exactly name, else null.
    Node* Find(std::string_view name);
    bool AllBound() const;

private:
    friend class fmtFile;
    /// Add without the marks: the node at its place by name.
    Node& Insert(std::unique_ptr<fmtSpec> spec);
    /// Add's marks, of a node of this group.
    void Mark(Node& node);

    Index byName_;
    Node* default_ = nullptr;
    Node* siDefault_ = nullptr;
    Node* usDefault_ = nullptr;
    // The last choice among the candidates, with what it was made from.
    struct ChoiceMemo;
    std::unique_ptr<ChoiceMemo> choiceMemo_;
};

/// A compiled format file. The manager creates, compiles and deletes it; between those only its
/// caches, bound flags and default separator change. Lookups take the manager's lock.
class FERLIX_API fmtFile {
public:
    /// An empty file with that default separator, bound through the global format manager.
    explicit fmtFile(int separator);
    /// The same, bound through the given manager, which must outlive the file.
    fmtFile(int separator, fmtManager& manager);
    ~fmtFile();
    fmtFile(const fmtFile&) = delete;
    fmtFile& operator=(const fmtFile&) = delete;

    const char* GetFormatFileName() const { return formatFileName_.c_str(); }
    /// A null path gives an empty one (also for SetTypeFileName).
    void SetFormatFileName(const char* path);
    const char* GetTypeFileName() const { return typeFileName_.c_str(); }
    void SetTypeFileName(const char* path);
    const unsigned char* GetProgramId() const { return programId_; }
    ProgramIdMode GetProgramSelector() const { return selector_; }
    int GetDefaultSeparator() const { return separator_; }
    void SetDefaultSeparator(int separator) { separator_ = separator; }

    /// A new list of every format name, owned by the caller: the types in name order, each
    /// with its chosen format first, then its others in list order.
    iFmtCode GetFormatList(std::unique_ptr<fmtStringVector>* out);
    /// The same for one type; 13 when the file has no format of that type.
    iFmtCode GetFormatListForType(const char* typeName, std::unique_ptr<fmtStringVector>* out);
    /// A copy, owned by the caller, of the chosen format of the type with that index in the
    /// type file: 7 for an index the type file does not know, 26 for a type without format.
    iFmtCode CreateFormatSpec(int typeIndex, bool isNvt, std::unique_ptr<fmtSpec>* out);
    /// A copy of the format of that name: a type name alone asks for the chosen format, "T#"
    /// for the format named exactly "T", and a "#<program ID>[<scope>]." prefix is dropped.
    /// 1 when there is no such format.
    iFmtCode CreateFormatSpec(const char* name, std::unique_ptr<fmtSpec>* out);

    /// The file's program ID from "%x:%x:%x:%x:%x:%x:%x:%x" text, each number 0..255;
    /// 201 and no change for any other text.
    iFmtCode SetProgramIdText(const char* text);
    void SetProgramId(const unsigned char* programId);
    void SetProgramSelector(ProgramIdMode selector) { selector_ = selector; }
    /// Takes a compiled spec over: it gets the file's program ID and selector and joins the
    /// group of its type name.
    void AddSpec(std::unique_ptr<fmtSpec> spec);

    /// The groups by type name, for inspection.
    const std::pmr::map<std::string, fmtTypeGroup, std::less<>>& GetTypeGroups() const {
        return groups_;
    }
    std::size_t GetSpecCount() const;

    /// Lets go of the type files and the catalog that the bindings so far opened and kept: the
    /// next binding reads them as they are on disk then. The manager calls it at each opening of
    /// the file; closing the file does the same.
    void ReleaseKeptFiles();

private:
    friend class ferlix::FormatFileBuilder;
    // The manager keeps a closed file's bindings for its next opening.
    friend class ::fmtManager;
    /// Where the compiler builds the file's own specs.
    ferlix::FormatStore& Store() { return *store_; }
    /// AddSpec with the placing put off: the format is stamped now and waits for PlaceStaged.
    void Stage(std::unique_ptr<fmtSpec> spec);
    /// Places the staged specs with the outcome of AddSpec of each as they came, but in name
    /// order, so that the indexes grow at their ends instead of by a search a format.
    void PlaceStaged();
    /// The group of a type name, made when new.
    std::pair<const std::string, fmtTypeGroup>& GroupOf(std::string_view typeName);

    /// Binds every format of the group to the tree of its type; want is the format whose
    /// failure ends the walk (null: none). Under the manager's lock.
    iFmtCode BindGroup(const std::string& typeName, fmtTypeGroup& group,
                       const fmtTypeGroup::Node* want);
    iFmtCode BindByIndex(int typeIndex, bool isNvt, fmtTypeGroup** group);
    /// What the bindings keep, made on first use.
    ferlix::KeptFiles& Kept();
    /// What the bindings so far read; null before the first.
    ferlix::BindingReads* Reads() const { return reads_.get(); }
    /// root: what reading the tree found of its root; unread gets a type file that the
    /// enumerations asked for and that could not be read.
    iFmtCode BindTree(fmtTypeGroup& group, bool isNvt, uint32_t tree, const ferlix::TreeRoot& root,
                      int32_t typeIndex, const fmtTypeGroup::Node* want,
                      ferlix::UnreadTypeFile* unread);
    /// Tells the listing why the formats of a type cannot be bound: a type file that the
    /// binding needed could not be read.
    void NoteUnread(std::string_view typeName, const ferlix::UnreadTypeFile& unread) const;
    /// Tells the listing what a failed binding could not resolve and why (no catalog, a set
    /// that the catalog does not list, a type its file lacks); nothing when it was not that.
    void NoteUnresolved(std::string_view typeName, const ferlix::UnreadTypeFile& unread) const;
    /// The format of a name (no program ID prefix), bound, and whether it is its group's
    /// choice; the code when there is none or it fails to bind.
    iFmtCode FindFormat(std::string_view name, fmtTypeGroup::Node** node, bool* chosen);
    /// A copy of a node's spec, default when it is its group's choice.
    static iFmtCode CloneNode(fmtTypeGroup& group, const fmtTypeGroup::Node& node,
                              std::unique_ptr<fmtSpec>* out);
    static iFmtCode CloneNode(const fmtTypeGroup::Node& node, bool chosen,
                              std::unique_ptr<fmtSpec>* out);

    fmtManager* manager_;
    std::string typeFileName_;
    std::string formatFileName_;
    int separator_;
    unsigned char programId_[8] = {};
    ProgramIdMode selector_ = PIDM_STANDARD;
    // The groups bound whole, by type index in index order: a file holds few types.
    std::vector<std::pair<uint16_t, fmtTypeGroup*>> nvtIndex_;
    std::vector<std::pair<uint16_t, fmtTypeGroup*>> cptIndex_;
    // The groups, their nodes and the compiled specs, freed at once with the file (and the
    // last copy sharing its elements): a file is built format by format and never loses one.
    std::unique_ptr<ferlix::FormatStore, ferlix::FormatStoreRelease> store_;
    std::pmr::map<std::string, fmtTypeGroup, std::less<>> groups_;
    // The group of the last format added; map entries stay put as the map grows.
    std::pair<const std::string, fmtTypeGroup>* lastGroup_ = nullptr;
    // Every format in the order the file gave them.
    std::pmr::vector<fmtTypeGroup::Node*> arrivals_;
    // What the bindings of this opening opened, kept for the later ones; made at the first.
    std::unique_ptr<ferlix::KeptFiles> kept_;
    // What every binding of the file read, across its openings; made with kept_.
    std::unique_ptr<ferlix::BindingReads> reads_;
    // The specs staged for placing, with what their sort needs: the manager's spare buffers,
    // taken at the first and given back when placed.
    std::unique_ptr<ferlix::StagedSpecs> staged_;
};

/// True for type names of network variable types ("SNVT..." or "UNVT..."); every other name
/// is taken as a configuration property type.
FERLIX_API bool fmtIsNvtTypeName(const std::string& typeName);
