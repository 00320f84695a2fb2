// The symbol table in which the scanner interns token texts for the parser's actions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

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
    int32_t intern(std::string_view text);

    /// The text of an index returned by intern(); empty for any other index.
    std::string_view text(int32_t index) const;

    size_t size() const { return texts_.size(); }

private:
    Diagnostics& diagnostics_;
    size_t capacity_;
    std::deque<std::string> texts_;  // a deque keeps the texts in place as it grows
    std::unordered_map<std::string_view, int32_t> index_;
    std::array<int32_t, 256> singles_ = filledSingles();  // one-character texts, -1 when absent

    static std::array<int32_t, 256> filledSingles() {
        std::array<int32_t, 256> a;
        a.fill(-1);
        return a;
    }
};

}  // namespace ferlix::compiler
