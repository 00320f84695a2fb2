// The symbol table in which the scanner interns token texts for the parser's actions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ferlix::compiler {

class Diagnostics;

/// Dense, insertion-ordered texts with an exact, case-sensitive lookup. Lives for one compile
/// between start() and end(); failures are reported at the fatal level through the borrowed
/// Diagnostics, which must outlive the table.
class SymbolTable {
public:
    static constexpr size_t kCapacity = 10000;

    explicit SymbolTable(Diagnostics& diagnostics, size_t capacity = kCapacity)
        : diagnostics_(diagnostics), capacity_(capacity) {}

    /// Empties the table and resets the compile's worst severity.
    void start();
    /// Frees every text; the table holds nothing afterwards.
    void end();

    /// Index of the text, adding it at the next index when new; -1 (after a fatal report
    /// "Symbol table is full" or "Unable to allocate memory for new symbol") on failure.
    int32_t intern(std::string_view text) {
        // Most tokens are one punctuation character, met before: those skip the hash.
        if (text.size() == 1) {
            const int32_t single = singles_[static_cast<unsigned char>(text[0])];
            if (single >= 0) {
                return single;
            }
        }
        return lookUp(text);
    }

    /// The text of an index returned by intern(); empty for any other index.
    std::string_view text(int32_t index) const;

    size_t size() const { return texts_.size(); }

private:
    static constexpr size_t kChunkSize = 8192;  // room for many texts of at most 256 bytes

    static uint32_t hashOf(std::string_view text);
    int32_t lookUp(std::string_view text);
    // The slot of the text, or the empty slot where it would go.
    size_t findSlot(std::string_view text, uint32_t hash) const;
    int32_t insert(std::string_view text, uint32_t hash, size_t at);
    std::string_view copyText(std::string_view text);
    std::string_view copyTextSlowly(std::string_view text);
    void grow();

    Diagnostics& diagnostics_;
    size_t capacity_;
    // The texts live in chunks that never move, so their views stay valid as the table grows.
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* current_ = nullptr;
    size_t chunkUsed_ = kChunkSize;
    std::vector<std::string_view> texts_;
    // Open addressing with linear probing; a slot holds an index + 1 (0 when empty) and the
    // text's hash, which settles most mismatches without a look at the text.
    struct Slot {
        int32_t index;
        uint32_t hash;
    };
    std::unique_ptr<Slot[]> slots_;
    size_t slotCount_ = 0;  // a power of two, or 0 before the first text
    std::array<int32_t, 256> singles_ = filledSingles();  // one-character texts, -1 when absent

    static std::array<int32_t, 256> filledSingles() {
        std::array<int32_t, 256> a;
        a.fill(-1);
        return a;
    }
};

}  // namespace ferlix::compiler
