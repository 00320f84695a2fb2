// Shared fixtures of the compiler tests: a recording builder and host, and scanning helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/compiler/input_source.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"
#include "ferlix/compiler/token.h"

namespace ferlix::compiler::testing {

/// Keeps every call in order, so tests compare what a compile built.
class RecordingBuilder final : public FormatBuilder {
public:
    void setProgramId(const ProgramId& id) override {
        programId = id;
        calls.push_back("programId");
    }
    void setSelector(int32_t value) override {
        selector = value;
        calls.push_back("selector");
    }
    void addFormat(FormatDraft&& format) override {
        calls.push_back("format " + format.name);
        formats.push_back(std::move(format));
    }

    ProgramId programId{};
    int32_t selector = -1;
    std::vector<FormatDraft> formats;
    std::vector<std::string> calls;
};

/// Wants every trace level and keeps the lines.
class RecordingHost final : public CompileHost {
public:
    bool traceWanted(int) const override { return true; }
    void trace(int level, const std::string& line) override { lines.emplace_back(level, line); }

    std::vector<std::pair<int, std::string>> lines;
};

/// One scanned token as tests compare it.
struct Scanned {
    Token code;
    std::string text;
    uint32_t line;
    uint32_t column;
    bool operator==(const Scanned&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Scanned& s) {
    return out << tokenName(s.code) << " '" << s.text << "' " << s.line << ":" << s.column;
}

/// Everything one scan of a text gave: the tokens up to and including End (or the malformed
/// token), the records, the worst severity and the listing.
struct ScanResult {
    std::vector<Scanned> tokens;
    std::vector<TokenRecord> records;
    int32_t severity = 0;
    std::string listing;
};

inline ScanResult scanAll(std::string_view text) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    MemoryInput input(text);
    Scanner scanner(input, symbols, diagnostics);
    scanner.reset();
    ScanResult result;
    for (int guard = 0; guard < 100000; ++guard) {
        TokenRecord token;
        scanner.next(token);
        result.tokens.push_back({token.code, std::string(token.text), token.line, token.column});
        // The text points into the scanner, which goes on: the record keeps the values only.
        token.text = {};
        result.records.push_back(token);
        if (token.code == Token::End || token.code == Token::Malformed) {
            break;
        }
    }
    result.severity = diagnostics.worstSeverity();
    result.listing = diagnostics.listing();
    return result;
}

/// The listing with CR LF turned into LF, for readable expectations.
inline std::string unixLines(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

/// Compiles text in memory into a recording builder.
struct Compiled {
    CompileResult result;
    RecordingBuilder builder;
    std::string listing;  // LF line ends
};

inline Compiled compile(std::string_view text) {
    Compiled compiled;
    CompileHost host;
    compiled.result = compileText(text, "test.fmt", compiled.builder, host);
    compiled.listing = unixLines(compiled.result.listing);
    return compiled;
}

/// The messages of a listing: its lines without the banner, the input line, the status line
/// and empty lines.
inline std::vector<std::string> messagesOf(const std::string& listing) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) {
            end = listing.size();
        }
        lines.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> messages;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || i < 2 || i + 1 == lines.size()) {
            continue;
        }
        messages.push_back(lines[i]);
    }
    return messages;
}

}  // namespace ferlix::compiler::testing
