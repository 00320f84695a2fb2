// Fuzz target: any bytes compile to a listing and a result, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/format_builder.h"

namespace {

// Traces everything, so the trace paths run too, and checks what the builder receives.
class CheckingHost final : public ferlix::compiler::CompileHost {
public:
    bool traceWanted(int) const override { return true; }
    void trace(int, const std::string& line) override { bytes_ += line.size(); }

private:
    size_t bytes_ = 0;
};

class CheckingBuilder final : public ferlix::compiler::FormatBuilder {
public:
    void setProgramId(const ferlix::compiler::ProgramId&) override {}
    void setSelector(int32_t selector) override {
        if (selector < 0 || selector > 6) {
            std::abort();
        }
    }
    void addFormat(ferlix::compiler::FormatDraft&& format) override {
        if (format.name.empty()) {
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckingHost host;
    CheckingBuilder builder;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = ferlix::compiler::compileText(text, "fuzz.fmt", builder, host);
    if (result.ok != (result.worstSeverity < 2) || result.listing.empty()) {
        std::abort();
    }
    // A failed compile always says why: more than the banner, input and status lines.
    size_t lines = 0;
    for (size_t at = result.listing.find("\r\n"); at != std::string::npos;
         at = result.listing.find("\r\n", at + 2)) {
        ++lines;
    }
    if (!result.ok && lines <= 3) {
        std::abort();
    }
    return 0;
}
