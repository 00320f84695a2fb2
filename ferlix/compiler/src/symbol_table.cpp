// The symbol table of one compile.
#include "ferlix/compiler/symbol_table.h"

#include <new>

#include "ferlix/compiler/diagnostics.h"

namespace ferlix::compiler {

void SymbolTable::start() {
    end();
    diagnostics_.resetSeverity();
}

void SymbolTable::end() {
    index_.clear();
    texts_.clear();
    singles_.fill(-1);
}

int32_t SymbolTable::intern(std::string_view text) {
    // Most tokens are one punctuation character: those skip the hash.
    int32_t* single = text.size() == 1 ? &singles_[static_cast<unsigned char>(text[0])] : nullptr;
    if (single != nullptr && *single >= 0) {
        return *single;
    }
    if (auto found = index_.find(text); found != index_.end()) {
        return found->second;
    }
    if (texts_.size() >= capacity_) {
        diagnostics_.report(kSeverityFatal, "Symbol table is full");
        return -1;
    }
    try {
        texts_.emplace_back(text);
        const auto index = static_cast<int32_t>(texts_.size() - 1);
        index_.emplace(std::string_view(texts_.back()), index);
        if (single != nullptr) {
            *single = index;
        }
        return index;
    } catch (const std::bad_alloc&) {
        if (texts_.size() > index_.size()) {
            texts_.pop_back();
        }
        diagnostics_.report(kSeverityFatal, "Unable to allocate memory for new symbol");
        return -1;
    }
}

std::string_view SymbolTable::text(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= texts_.size()) {
        return {};
    }
    return texts_[static_cast<size_t>(index)];
}

}  // namespace ferlix::compiler
