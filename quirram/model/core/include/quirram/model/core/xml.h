// The XML document writer of the report files: values, attributes, elements, instructions,
// documents.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/short_bytes.h"

namespace xml {

namespace detail {
class TextSink;

/// Small blocks that this thread freed, kept for its next allocations of the same size: element
/// trees are built and freed whole, many blocks at a time, and the general allocator is slow
/// at that. One list for each size in steps of eight bytes, reached without a call or a
/// search, since every node of a tree passes through here.
struct KeptBlocks {
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kStep = sizeof(Block);
    // Element nodes and attribute arrays; larger blocks are rare.
    static constexpr std::size_t kMaxSize = 512;
    static constexpr std::size_t kLists = kMaxSize / kStep + 1;
    // Enough for the largest report document; more would only hold memory.
    static constexpr std::uint16_t kMaxKept = 4096;

    Block* head[kLists];
    // Each list reads as full until the thread keeps blocks at all, so that one test tells
    // both apart from a list with room.
    std::uint16_t count[kLists];
    bool open;    // this thread frees its blocks when it ends
    bool closed;  // it has ended: blocks go back to the general allocator

    static constexpr bool kept(std::size_t size) {
        return size != 0 && size % kStep == 0 && size <= kMaxSize;
    }
    /// No block kept, every list read as full.
    static constexpr KeptBlocks closedLists() {
        KeptBlocks k{};
        for (std::uint16_t& c : k.count) {
            c = kMaxKept;
        }
        return k;
    }
};
extern constinit thread_local KeptBlocks tKeptBlocks;

/// For a list that reads as full: makes this thread keep blocks, and free them when it ends,
/// if it does not yet. False when the list is full indeed, or when blocks are not to be kept
/// (the thread is ending, or a sanitizer must see every block freed).
bool OpenKeptBlocks() noexcept;

/// Blocks of whole cache lines start on one, so that a node is read in as few lines as it
/// spans.
constexpr std::size_t kLine = 64;
constexpr bool lineAligned(std::size_t size) {
    return size % kLine == 0;
}
/// A new block of that size from the general allocator; freed with DeleteBlock.
inline void* NewBlock(std::size_t size) {
    return lineAligned(size) ? ::operator new (size, std::align_val_t{kLine})
                             : ::operator new(size);
}
inline void DeleteBlock(void* block, std::size_t size) noexcept {
    if (lineAligned(size)) {
        ::operator delete (block, std::align_val_t{kLine});
    } else {
        ::operator delete(block);
    }
}

/// A kept block of that size, or null when none is kept.
inline void* TakeBlock(std::size_t size) noexcept {
    if (!KeptBlocks::kept(size)) {
        return nullptr;
    }
    KeptBlocks& kept = tKeptBlocks;
    const std::size_t list = size / KeptBlocks::kStep;
    KeptBlocks::Block* block = kept.head[list];
    if (block != nullptr) {
        kept.head[list] = block->next;
        --kept.count[list];
    }
    return block;
}

/// Keeps the block for reuse; false when the caller must free it.
inline bool KeepBlock(void* block, std::size_t size) noexcept {
    if (!KeptBlocks::kept(size)) {
        return false;
    }
    KeptBlocks& kept = tKeptBlocks;
    const std::size_t list = size / KeptBlocks::kStep;
    if (kept.count[list] == KeptBlocks::kMaxKept && !OpenKeptBlocks()) {
        return false;
    }
    auto* b = static_cast<KeptBlocks::Block*>(block);
    b->next = kept.head[list];
    kept.head[list] = b;
    ++kept.count[list];
    return true;
}

/// Allocates through the kept blocks first.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t size = blockSize(n);
        if (void* block = TakeBlock(size)) {
            return static_cast<T*>(block);
        }
        return static_cast<T*>(NewBlock(size));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t size = blockSize(n);
        if (!KeepBlock(p, size)) {
            DeleteBlock(p, size);
        }
    }
    friend bool operator==(const BlockAllocator&, const BlockAllocator&) { return true; }

private:
    // Texts ask for any number of bytes: they are rounded up to a size that is kept.
    static std::size_t blockSize(std::size_t n) {
        const std::size_t size = n * sizeof(T);
        return (size + KeptBlocks::kStep - 1) & ~(KeptBlocks::kStep - 1);
    }
};

/// What a list linked through its own nodes keeps: its first and last node and their count.
/// `List` frees its nodes in clear() and copies them in its copy constructor; moving takes the
/// nodes, and a copy assignment is a copy moved in.
template <typename Node, typename List>
class LinkedNodes {
public:
    bool empty() const { return first_ == nullptr; }
    std::size_t size() const { return size_; }

protected:
    LinkedNodes() = default;
    LinkedNodes(LinkedNodes&& other) noexcept { take(other); }
    LinkedNodes& operator=(const LinkedNodes&) = delete;
    ~LinkedNodes() = default;

    List& assignCopy(const List& other) {
        if (this != &other) {
            List copy(other);
            assignMove(std::move(copy));
        }
        return self();
    }
    List& assignMove(List&& other) noexcept {
        if (this != &other) {
            self().clear();
            take(other);
        }
        return self();
    }

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::size_t size_ = 0;

private:
    List& self() { return static_cast<List&>(*this); }
    void take(LinkedNodes& other) noexcept {
        first_ = std::exchange(other.first_, nullptr);
        last_ = std::exchange(other.last_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
};

}  // namespace detail

/// A text that may be absent: built from a C string (null is absent), a view or a string. It
/// only borrows what it was made from (take() moves a temporary string out rather than copy it),
/// so a Text lives no longer than the call it is passed to.
class Text {
public:
    Text(std::nullptr_t) {}
    Text(const char* s) : present_(s != nullptr), view_(s != nullptr ? s : "") {}
    Text(const std::string& s) : present_(true), view_(s) {}
    Text(std::string&& s) : present_(true), view_(s), temporary_(&s) {}
    Text(std::string_view s) : present_(true), view_(s) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    Text(Text&&) = default;
    Text& operator=(Text&&) = delete;

    bool present() const { return present_; }
    std::string_view view() const { return view_; }
    /// The text as a string for its keeper: the temporary it was made from, or a copy.
    std::string take() && {
        return temporary_ != nullptr ? std::move(*temporary_) : std::string(view_);
    }

private:
    bool present_ = false;
    std::string_view view_;
    std::string* temporary_ = nullptr;
};

/// A text that may be absent, as an object keeps it: up to kLocal bytes within itself, longer
/// ones in a block of the tree's kept blocks. Its bytes never change once made.
class OptionalText {
public:
    /// The most bytes kept within the object.
    static constexpr std::size_t kLocal = 18;

    OptionalText() noexcept { local_[0] = '\0'; }
    OptionalText(Text&& t) {
        if (t.present()) {
            assign(t.view());
        } else {
            local_[0] = '\0';
        }
    }
    OptionalText(const std::string& s) { assign(s); }
    OptionalText(const OptionalText& other) {
        if (other.present()) {
            assign(other.view());
        } else {
            local_[0] = '\0';
        }
    }
    OptionalText(OptionalText&& other) noexcept { take(other); }
    OptionalText& operator=(const OptionalText& other) {
        if (this != &other) {
            OptionalText copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OptionalText& operator=(OptionalText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~OptionalText() { release(); }

    bool present() const { return state_ != kAbsent; }
    /// The bytes, followed by a null byte; at least sixteen may be read from here.
    const char* data() const { return state_ == kBlock ? block() : local_; }
    std::size_t size() const { return size_; }
    const char* get() const { return present() ? data() : nullptr; }
    std::string_view view() const { return {data(), size_}; }

private:
    enum State : std::uint8_t { kAbsent, kLocalBytes, kBlock };

    char* block() const {
        char* b;
        std::memcpy(&b, local_ + kBlockAt, sizeof b);
        return b;
    }
    // Most texts are a few bytes: copied here, without a call, in loads and stores that may
    // overlap.
    void assign(std::string_view text) {
        const std::size_t n = text.size();
        if (n > kLocal) {
            assignBlock(text);
            return;
        }
        platform::base::copyShort(local_, text.data(), n);
        local_[n] = '\0';
        size_ = static_cast<std::uint32_t>(n);
        state_ = kLocalBytes;
    }
    [[gnu::noinline]] void assignBlock(std::string_view text);
    void release() noexcept {
        if (state_ == kBlock) {
            freeBlock();
        }
    }
    void freeBlock() noexcept;
    void take(OptionalText& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
        other.state_ = kAbsent;
        other.size_ = 0;
        other.local_[0] = '\0';
    }

    // Where a block's address sits among the local bytes: eight-byte aligned in the object.
    static constexpr std::size_t kBlockAt = 3;
    std::uint32_t size_ = 0;
    State state_ = kAbsent;
    // Only what a text takes is written: the writer reads sixteen bytes and masks the rest.
    char local_[kLocal + 1];
};
static_assert(sizeof(OptionalText) == 24);

/// A floating value as "%.14G" writes it in the C locale.
std::string NumberText(double value);

template <typename T>
concept Number = (std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) ||
                 std::floating_point<T>;

/// A name and a value, either of which may be absent. Names, values and texts are Latin-1
/// bytes as they are meant to be read; the writer escapes them.
class CData {
public:
    CData() = default;
    // Texts are taken by reference: an element is made with two, and each would be moved on
    // its way down otherwise.
    CData(Text&& name, Text&& value) : name_(std::move(name)), value_(std::move(value)) {}
    /// A number as its value: integers in decimal, floating values as "%.14G".
    template <Number T>
    CData(Text name, T number) : name_(std::move(name)), value_(numberText(number)) {}
    CData(const CData&) = default;
    CData& operator=(const CData&) = default;
    CData(CData&&) = default;
    CData& operator=(CData&&) = default;
    virtual ~CData() = default;

    /// The name, or null when absent.
    const char* GetName() const { return name_.get(); }
    /// The value, or null when absent.
    const char* GetValue() const { return value_.get(); }
    /// Copies of the name and value (empty when absent).
    std::string GetNameString() const { return std::string(name_.view()); }
    std::string GetValueString() const { return std::string(value_.view()); }
    /// The name and value as they are kept (empty when absent), valid until they change.
    std::string_view GetNameView() const { return name_.view(); }
    std::string_view GetValueView() const { return value_.view(); }
    void SetValue(Text value) { value_ = OptionalText(std::move(value)); }
    /// True when the value is present and not empty.
    bool HasValue() const { return value_.size() != 0; }
    /// The value escaped for element text; empty for an absent value.
    std::string GetEscapedValue() const;

protected:
    template <Number T>
    static std::string numberText(T number) {
        if constexpr (std::floating_point<T>) {
            return NumberText(static_cast<double>(number));
        } else {
            return std::to_string(number);
        }
    }

private:
    OptionalText name_;
    OptionalText value_;
};

/// An attribute; its value is escaped when written.
class CAttribute : public CData {
public:
    using CData::CData;
    CAttribute() = default;
};

/// Escapes a text for element content: markup characters become entities, bytes 0x7F to 0xFF
/// character references; control characters that XML forbids become "?".
std::string EscapeText(std::string_view text);
/// Escapes a text for a double-quoted attribute value: "&", "<", ">" and the double quote become
/// entities, tab, line feed and carriage return character references so that readers keep them,
/// forbidden control characters "?"; every other byte is written as it is.
std::string EscapeAttribute(std::string_view text);

/// An element: name, text, comment, namespace prefix, attributes in name order and children in
/// the order added. Each child is stored on its own, so the pointer that AddChild returns stays
/// valid while siblings are added.
class CElement : public CData {
    // An attribute as an element keeps it: linked to the next in name order.
    struct AttributeNode {
        template <typename... Args>
        explicit AttributeNode(Args&&... args) : attribute(std::forward<Args>(args)...) {}
        AttributeNode* next = nullptr;
        CAttribute attribute;
    };

public:
    CElement() = default;
    explicit CElement(Text&& name, Text&& value = nullptr)
        : CData(std::move(name), std::move(value)) {}
    template <Number T>
    CElement(Text name, T number) : CData(std::move(name), number) {}
    CElement(const CElement& other);
    CElement& operator=(const CElement& other);
    CElement(CElement&& other) noexcept;
    CElement& operator=(CElement&& other) noexcept;
    ~CElement() override = default;

    /// Gives the child this element's namespace prefix, stores a copy and returns it.
    virtual CElement* AddChild(CElement child);
    /// The same for a child of that name and value, made in place.
    CElement* AddChild(Text name, Text value = nullptr);
    template <Number T>
    CElement* AddChild(Text name, T number) {
        return AddChild(std::move(name), Text(numberText(number)));
    }
    /// Stores a copy under the attribute's name, replacing one of that name.
    virtual void SetAttribute(CAttribute attribute);
    /// The same for an attribute of that name and value, made in place.
    void SetAttribute(Text name, Text value);
    template <Number T>
    void SetAttribute(Text name, T number) {
        SetAttribute(std::move(name), Text(numberText(number)));
    }

    /// Sets an attribute formatted like printf; a null or empty format gives no value.
    template <typename... Args>
    void SetAttributeFormatted(Text name, const char* format, const Args&... args) {
        if (format == nullptr || *format == '\0') {
            SetAttribute(std::move(name), nullptr);
        } else {
            SetAttribute(std::move(name), Text(platform::base::format(format, args...)));
        }
    }

    /// An absent comment is an empty one.
    void SetComment(Text comment);
    std::string GetComment() const { return std::string(commentView()); }
    void SetNamespace(std::string prefix);
    const std::string& GetNamespace() const { return extras_ ? extras_->namespacePrefix : kNoText; }

    /// Keys that a builder has marked as written (each shared string entry once). True when
    /// the key was not marked before.
    bool MarkKey(const std::string& key) { return extras().keys.insert(key).second; }
    bool HasKey(const std::string& key) const {
        return extras_ != nullptr && extras_->keys.count(key) != 0;
    }

    /// Sets this element's indentation (clamped to 0..30 tabs) and each child's one deeper.
    void SetIndent(int tabs);
    int GetIndent() const { return indent_; }

    /// True from construction until the first attribute or child is added.
    bool IsEmpty() const { return empty_; }

    /// The children in the order added. They are kept one by one, linked in that order: adding
    /// one moves none of the others.
    class Children : public detail::LinkedNodes<CElement, Children> {
    public:
        template <typename E>
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = CElement;
            using difference_type = std::ptrdiff_t;
            using pointer = E*;
            using reference = E&;
            Iterator() = default;
            explicit Iterator(E* element) : element_(element) {}
            E& operator*() const { return *element_; }
            E* operator->() const { return element_; }
            Iterator& operator++() {
                element_ = element_->next_;
                return *this;
            }
            Iterator operator++(int) {
                Iterator was = *this;
                ++*this;
                return was;
            }
            friend bool operator==(const Iterator&, const Iterator&) = default;

        private:
            E* element_ = nullptr;
        };
        using iterator = Iterator<CElement>;
        using const_iterator = Iterator<const CElement>;

        Children() = default;
        Children(const Children& other);
        Children& operator=(const Children& other) { return assignCopy(other); }
        Children(Children&& other) noexcept = default;
        Children& operator=(Children&& other) noexcept { return assignMove(std::move(other)); }
        ~Children() {
            // Most elements have none: no call for them.
            if (first_ != nullptr) {
                clear();
            }
        }

        CElement& front() { return *first_; }
        const CElement& front() const { return *first_; }
        CElement& back() { return *last_; }
        const CElement& back() const { return *last_; }
        iterator begin() { return iterator(first_); }
        iterator end() { return iterator(); }
        const_iterator begin() const { return const_iterator(first_); }
        const_iterator end() const { return const_iterator(); }

    private:
        friend class CElement;
        friend class detail::LinkedNodes<CElement, Children>;
        // Takes the element, made in a block of its own, as the last child.
        CElement* append(CElement* element) {
            if (last_ != nullptr) {
                last_->next_ = element;
            } else {
                first_ = element;
            }
            last_ = element;
            ++size_;
            return element;
        }
        void clear() noexcept;
    };

    /// The attributes in ascending byte order of their names, one per name, linked in that
    /// order.
    class Attributes : public detail::LinkedNodes<AttributeNode, Attributes> {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = CAttribute;
            using difference_type = std::ptrdiff_t;
            using pointer = const CAttribute*;
            using reference = const CAttribute&;
            const_iterator() = default;
            explicit const_iterator(const AttributeNode* node) : node_(node) {}
            const CAttribute& operator*() const { return node_->attribute; }
            const CAttribute* operator->() const { return &node_->attribute; }
            const_iterator& operator++() {
                node_ = node_->next;
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator was = *this;
                ++*this;
                return was;
            }
            friend bool operator==(const const_iterator&, const const_iterator&) = default;

        private:
            const AttributeNode* node_ = nullptr;
        };
        using iterator = const_iterator;

        Attributes() = default;
        Attributes(const Attributes& other);
        Attributes& operator=(const Attributes& other) { return assignCopy(other); }
        Attributes(Attributes&& other) noexcept = default;
        Attributes& operator=(Attributes&& other) noexcept { return assignMove(std::move(other)); }
        ~Attributes() {
            if (first_ != nullptr) {
                clear();
            }
        }

        const_iterator begin() const { return const_iterator(first_); }
        const_iterator end() const { return const_iterator(); }

    private:
        friend class CElement;
        friend class detail::LinkedNodes<AttributeNode, Attributes>;
        void clear() noexcept;
    };

    const Children& GetChildren() const { return children_; }
    Children& GetChildren() { return children_; }
    /// The attributes in ascending byte order of their names, one per name.
    const Attributes& GetAttributes() const { return attributes_; }
    /// The attribute of that name, or null.
    const CAttribute* FindAttribute(const std::string& name) const;

    /// Appends the element and its children as text, lines ending in "\n".
    void Write(std::string& out) const { Write(out, false); }
    /// The same with every line feed written as CR LF when `crlf`.
    void Write(std::string& out, bool crlf) const;

protected:
    void MarkNotEmpty() { empty_ = false; }
    void clearParts() noexcept {
        attributes_.clear();
        children_.clear();
    }
    /// Writes at the indentation that SetIndent(depth) would give, without setting it; a
    /// negative depth takes each element's own.
    /// With `Release`, frees each attribute and child once it is written, leaving none; only
    /// for an element that is not const itself.
    template <bool Crlf, bool Release = false>
    void WriteTo(detail::TextSink& out, int depth) const;

private:
    // Writes the element as WriteTo does when it has no children, comment or namespace and
    // its value fits on its line; false, with nothing written, for any other element.
    template <bool Crlf, bool Release>
    bool writeLeaf(detail::TextSink& out, int indent) const;
    // Writes the attributes at p, freeing each once written when Release; returns the end.
    template <bool Crlf, bool Release>
    char* putAttributes(char* p) const;
    // What few elements carry, kept apart so that the many others are small to move and free.
    struct Extras {
        // Comments are a few dozen bytes, mostly: kept in the tree's blocks as well.
        OptionalText comment;
        std::string namespacePrefix;
        // A string table marks a key for each entry: their nodes come from the kept blocks.
        std::set<std::string, std::less<>, detail::BlockAllocator<std::string>> keys;
    };
    // Extras come from the kept blocks as well.
    struct ExtrasDelete {
        void operator()(Extras* extras) const noexcept;
    };
    Extras& extras();
    std::string_view commentView() const {
        return extras_ ? extras_->comment.view() : std::string_view();
    }
    static inline const std::string kNoText;

    // A child made in a block of its own.
    static CElement* newChild(CElement&& child);
    // The attribute named `name`, or where one of that name goes: the node after which it is
    // linked (null at the front).
    AttributeNode* findAttribute(std::string_view name, AttributeNode*& before) const;
    void insertAttribute(AttributeNode* node, AttributeNode* before);

    std::unique_ptr<Extras, ExtrasDelete> extras_;
    Attributes attributes_;
    Children children_;
    CElement* next_ = nullptr;  // the next sibling, while this is a child
    int indent_ = 0;
    bool empty_ = true;
};

/// A processing instruction: a target and its attributes in the order added.
class CProcessing : public CData {
public:
    CProcessing() = default;
    explicit CProcessing(Text target) : CData(std::move(target), nullptr) {}
    CProcessing(const CProcessing&) = default;
    CProcessing& operator=(const CProcessing&) = default;
    CProcessing(CProcessing&&) = default;
    CProcessing& operator=(CProcessing&&) = default;
    ~CProcessing() override = default;

    virtual void AddAttribute(CAttribute attribute);
    using Attributes = std::vector<CAttribute, detail::BlockAllocator<CAttribute>>;
    const Attributes& GetAttributes() const { return attributes_; }
    bool IsEmpty() const { return empty_; }

    /// Appends the instruction as one line ending in "\n" (CR LF when `crlf`).
    void Write(std::string& out, bool crlf = false) const;
    void WriteTo(detail::TextSink& out, bool crlf) const;

private:
    Attributes attributes_;
    bool empty_ = true;
};

}  // namespace xml

namespace platform::base {
class FileSystem;
}

namespace xml {

/// Where a new document takes the time of its generator comment; tests replace it.
using Clock = std::time_t (*)();
/// Null restores the system clock.
void SetClock(Clock clock);
/// The file system that Save writes through; tests make its calls fail. Null restores the real one.
void SetFileSystem(platform::base::FileSystem* fs);

/// A whole document whose root element is the object itself, written in "iso-8859-1" with
/// CRLF line ends. Every constructor adds the XML declaration and the generator comment.
class CXml : public CElement {
public:
    CXml();
    CXml(Text rootName, Text rootValue);
    CXml(const CXml&) = default;
    CXml& operator=(const CXml&) = default;
    CXml(CXml&&) = default;
    CXml& operator=(CXml&&) = default;
    ~CXml() override = default;

    /// Stores a copy of the instruction (written before the root) and returns it.
    virtual CProcessing* AddProcessing(CProcessing instruction);
    using Instructions = std::list<CProcessing, detail::BlockAllocator<CProcessing>>;
    const Instructions& GetProcessing() const { return processing_; }

    /// A count of 0 or more becomes the baseline; a negative count takes the present number of
    /// instructions, children and attributes.
    void SetBaseline(int count);
    int GetBaseline() const { return baseline_; }
    /// A fragment is written without its instructions.
    void SetFragment(bool fragment) { fragment_ = fragment; }
    bool IsFragment() const { return fragment_; }
    /// Whether the root holds more than the baseline (or, unless a fragment, any instruction).
    bool HasContent() const;

    /// The bytes that Save writes: the tree indented as SetIndent(0) gives, whatever the
    /// elements' own indentation is (which it leaves as it was).
    std::string ToText();

    /// Writes the document to `path`, replacing the file whole. True when written, when
    /// `force` is off and the document has no content, or when `overwrite` is off and the path
    /// exists; false with the reason in `err` (when given) when the file cannot be written.
    /// Logs its start, its end and any failure to the running report.
    bool Save(const std::string& path, std::string* err, bool force, bool overwrite);
    /// As Save, freeing the root's attributes and children as they are written, so that the
    /// tree is walked once while its nodes are fresh: the root is left without either, whatever
    /// the outcome.
    bool SaveAndClear(const std::string& path, std::string* err, bool force, bool overwrite);
    /// Creates the folder with its missing parents, then saves as folder + "/" + file name.
    bool SaveIn(const std::string& folder, const std::string& fileName, std::string* err,
                bool force, bool overwrite);

    /// Appends the bytes that Save writes to `text`, freeing the root's attributes and children
    /// as SaveAndClear does; SaveText writes them later.
    void TakeText(std::string& text);
    /// Writes bytes that TakeText made to `path` as Save with `force` on would write the
    /// document, with the same logging, outcome and reasons.
    static bool SaveText(const std::string& path, std::string_view text, std::string* err,
                         bool overwrite);

private:
    void declare();
    bool save(const std::string& path, std::string* err, bool force, bool overwrite, bool release);
    /// The writing part of a save, once the text is made.
    static bool saveText(const std::string& path, std::string_view text, std::string* err,
                         bool overwrite);
    void writeText(std::string& text, bool release);

    Instructions processing_;
    int baseline_ = 0;
    bool fragment_ = false;
};

}  // namespace xml
