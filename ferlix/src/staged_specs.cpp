// The specs of a compile waiting to be placed in their file, and their sort.
#include "staged_specs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "ferlix/fmt_spec.h"

namespace ferlix {

namespace {

int Sign(int c) {
    return (c > 0) - (c < 0);
}

// The order of staged specs: by type, by name, by arrival. The texts themselves are read only
// where the numbers tie.
class StagedOrderLess {
public:
    explicit StagedOrderLess(const std::vector<StagedSpec>& specs) : specs_(specs) {}

    /// The types' order, 0 for one type.
    int CompareTypes(const StagedOrder& a, const StagedOrder& b) const {
        if (int c = a.type.Compare(b.type); c != 0 || (a.typeWhole && b.typeWhole)) {
            return c;
        }
        return Sign(specs_[a.index].Type().compare(specs_[b.index].Type()));
    }

    bool operator()(const StagedOrder& a, const StagedOrder& b) const {
        if (int c = CompareTypes(a, b); c != 0) {
            return c < 0;
        }
        int c = 0;
        if (a.typeLeads && b.typeLeads) {
            // One type leading both names: their order is that of what follows it.
            c = a.rest.Compare(b.rest);
            if (c == 0 && !(a.restWhole && b.restWhole)) {
                const std::size_t typeSize = specs_[a.index].typeSize;
                c = Sign(specs_[a.index].Name().substr(typeSize).compare(
                    specs_[b.index].Name().substr(typeSize)));
            }
        } else {
            c = Sign(specs_[a.index].Name().compare(specs_[b.index].Name()));
        }
        return c != 0 ? c < 0 : a.index < b.index;
    }

private:
    const std::vector<StagedSpec>& specs_;
};

// Below this many specs a comparison sort costs less than the counts of a radix pass.
constexpr std::size_t kRadixLeast = 128;
// The radix sort packs the bytes in which the sort numbers differ into one number.
constexpr int kPackedBytes = 8;

// What a packed entry's numbers leave to the texts.
constexpr uint32_t kTypeLoose = 1;  // the type is longer than its numbers, or does not lead
constexpr uint32_t kRestLoose = 2;  // the name past its type is longer than its numbers

void SortByComparing(StagedSpecs& staged) {
    std::vector<StagedOrder>& order = staged.order;
    const StagedOrderLess before(staged.specs);
    std::sort(order.begin(), order.end(), before);
    staged.sorted.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const bool starts = k == 0 || before.CompareTypes(order[k - 1], order[k]) != 0;
        staged.sorted[k] = order[k].index | (starts ? StagedSpecs::kTypeStarts : 0);
    }
}

// One byte of the sort numbers: which of the four numbers, and its shift in it.
struct Digit {
    int word;
    int shift;
};

// The four sort numbers of an entry, the most significant first.
struct Words {
    explicit Words(const StagedOrder& o) : w{o.type.high, o.type.low, o.rest.high, o.rest.low} {}
    uint64_t w[4];
};

}  // namespace

NamePrefix::NamePrefix(std::string_view text) {
    unsigned char bytes[16] = {};
    if (!text.empty()) {
        std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), sizeof bytes));
    }
    high = BigEndianAt(bytes);
    low = BigEndianAt(bytes + 8);
}

std::string_view StagedSpec::TypeFromKey(char (&room)[24]) const {
    if (typeStart != 0 || typeSize > sizeof room) {
        return Type();
    }
    for (int w = 0; w < 3; ++w) {
        uint64_t v = nameKey[w];
        if constexpr (std::endian::native == std::endian::little) {
            v = __builtin_bswap64(v);
        }
        std::memcpy(room + 8 * w, &v, sizeof v);
    }
    return {room, typeSize};
}

void StagedSpecs::Add(fmtSpec* spec, std::string_view name, std::string_view type, bool marked,
                      const uint64_t (&nameKey)[3]) {
    const bool leads = type.data() == name.data();
    const std::string_view rest = leads ? name.substr(type.size()) : std::string_view();
    if (specs.size() >= StagedSpecs::kTypeStarts) {
        throw std::bad_alloc();  // the sort's entries number the specs in 31 bits
    }
    // Room first: once this entry holds the format, nothing below throws.
    if (specs.size() == specs.capacity()) {
        specs.reserve(std::max<std::size_t>(64, 2 * specs.capacity()));
    }
    if (order.size() == order.capacity()) {
        order.reserve(std::max<std::size_t>(64, 2 * order.capacity()));
    }
    StagedSpec& s = specs.emplace_back();
    s.spec = spec;
    settled = false;
    s.name = name.data();
    s.nameSize = static_cast<uint32_t>(name.size());
    s.typeStart = static_cast<uint32_t>(type.data() - name.data());
    s.typeSize = static_cast<uint32_t>(type.size());
    s.marked = marked;
    std::copy(std::begin(nameKey), std::end(nameKey), s.nameKey);
    markedCount += marked ? 1 : 0;
    order.push_back({NamePrefix(type), NamePrefix(rest), static_cast<uint32_t>(specs.size() - 1),
                     type.size() <= 16, rest.size() <= 16, leads});
    const Words words(order.back());
    const Words head(order.front());
    for (int w = 0; w < 4; ++w) {
        differ[w] |= words.w[w] ^ head.w[w];
    }
}

void StagedSpecs::Clear() noexcept {
    if (!settled) {
        for (StagedSpec& s : specs) {
            delete s.spec;
        }
        settled = true;
    }
    order.clear();
    specs.clear();
    marks.clear();
    markedCount = 0;
    std::fill(std::begin(differ), std::end(differ), 0);
}

void SortStaged(StagedSpecs& staged) {
    const std::vector<StagedOrder>& order = staged.order;
    const std::size_t n = order.size();
    if (n < kRadixLeast) {
        SortByComparing(staged);
        return;
    }
    // The bytes in which some entry's numbers differ from the first one's: a large file's names
    // mostly differ in a few (a number or a unit), which a radix sort then sorts in a pass each.
    const uint64_t* differ = staged.differ;
    Digit digits[kPackedBytes];
    int count = 0;
    int typeDigits = 0;
    for (int w = 0; w < 4; ++w) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            if (((differ[w] >> shift) & 0xFF) == 0) {
                continue;
            }
            if (count == kPackedBytes) {
                SortByComparing(staged);
                return;
            }
            digits[count++] = {w, shift};
            typeDigits += w < 2 ? 1 : 0;
        }
    }

    if (staged.packed.size() < n) {
        staged.packed.resize(n);
        staged.packedSpare.resize(n);
    }
    StagedSpecs::Packed* from = staged.packed.data();
    StagedSpecs::Packed* to = staged.packedSpare.data();
    uint32_t counts[kPackedBytes][256];
    std::memset(counts, 0, sizeof counts[0] * static_cast<std::size_t>(count));  // rows in use
    uint32_t anyLoose = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const StagedOrder& o = order[i];
        const Words words(o);
        uint64_t key = 0;
        for (int d = 0; d < count; ++d) {
            key = (key << 8) | ((words.w[digits[d].word] >> digits[d].shift) & 0xFF);
        }
        for (int p = 0; p < count; ++p) {
            ++counts[p][(key >> (8 * p)) & 0xFF];
        }
        const uint32_t flags =
            (o.typeWhole && o.typeLeads ? 0 : kTypeLoose) | (o.restWhole ? 0 : kRestLoose);
        anyLoose |= flags;
        from[i] = {key, static_cast<uint32_t>(i), flags};
    }
    // Least significant byte first; each pass keeps the order of equal bytes, so equal numbers
    // stay in arrival order.
    for (int p = 0; p < count; ++p) {
        uint32_t* bucket = counts[p];
        const int shift = 8 * p;
        uint32_t at = 0;
        for (int b = 0; b < 256; ++b) {
            at += std::exchange(bucket[b], at);
        }
        for (std::size_t i = 0; i < n; ++i) {
            to[bucket[(from[i].key >> shift) & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }

    // Where the numbers tie and a text is longer than them, the texts decide.
    const int restBits = 8 * (count - typeDigits);
    auto typeKey = [restBits](uint64_t key) { return restBits == 64 ? 0 : key >> restBits; };
    const StagedOrderLess before(staged.specs);
    auto less = [&](const StagedSpecs::Packed& a, const StagedSpecs::Packed& b) {
        return before(order[a.index], order[b.index]);
    };
    for (std::size_t i = 0; anyLoose != 0 && i < n;) {
        std::size_t end = i + 1;
        uint32_t flags = from[i].flags;
        while (end < n && typeKey(from[end].key) == typeKey(from[i].key)) {
            flags |= from[end].flags;
            ++end;
        }
        if ((flags & kTypeLoose) != 0) {
            std::sort(from + i, from + end, less);
        } else if ((flags & kRestLoose) != 0) {
            for (std::size_t j = i; j < end;) {
                std::size_t tie = j + 1;
                uint32_t tieFlags = from[j].flags;
                while (tie < end && from[tie].key == from[j].key) {
                    tieFlags |= from[tie].flags;
                    ++tie;
                }
                if ((tieFlags & kRestLoose) != 0 && tie - j > 1) {
                    std::sort(from + j, from + tie, less);
                }
                j = tie;
            }
        }
        i = end;
    }

    staged.sorted.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        bool starts = k == 0 || typeKey(from[k].key) != typeKey(from[k - 1].key);
        if (!starts && ((from[k].flags | from[k - 1].flags) & kTypeLoose) != 0) {
            starts = before.CompareTypes(order[from[k - 1].index], order[from[k].index]) != 0;
        }
        staged.sorted[k] = from[k].index | (starts ? StagedSpecs::kTypeStarts : 0);
    }
}

std::unique_ptr<StagedSpecs> StagingSpare::Take() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (spare_) {
            return std::move(spare_);
        }
    }
    return std::make_unique<StagedSpecs>();
}

void StagingSpare::Give(std::unique_ptr<StagedSpecs> buffers) noexcept {
    buffers->Clear();
    std::lock_guard<std::mutex> guard(mutex_);
    if (!spare_) {
        spare_ = std::move(buffers);
    }
}

}  // namespace ferlix
