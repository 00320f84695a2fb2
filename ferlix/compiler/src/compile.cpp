// The compile driver.
#include "ferlix/compiler/compile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/input_source.h"
#include "ferlix/compiler/messages.h"
#include "ferlix/compiler/parser.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"
#include "listing_file.h"

namespace ferlix::compiler {

namespace {

// An open input file, closed when it goes.
class InputFile {
public:
    // Without waiting: a fifo would hold the open until some writer came.
    explicit InputFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { reset(); }

    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// The banner, the input line, the parse and nothing else: what every compile that could read
// its input does.
void compileInput(InputSource& input, std::string_view name, Diagnostics& diagnostics,
                  FormatBuilder& builder) {
    if (diagnostics.worstSeverity() != 0) {
        return;
    }
    // The listing takes the lines in pieces; a whole line is made only for a tracer that
    // wants it.
    const std::string banner = diagnostics.message(msg::kBanner);
    diagnostics.writeListing(banner);
    diagnostics.writeListing("\n");
    diagnostics.trace(1, banner);
    const std::string inputLabel = diagnostics.message(msg::kInputFile);
    diagnostics.writeListing(inputLabel);
    diagnostics.writeListing(" ");
    diagnostics.writeListing(name);
    diagnostics.writeListing("\n");
    if (diagnostics.traceWanted(1)) {
        std::string inputLine = inputLabel;
        inputLine += ' ';
        inputLine += name;
        diagnostics.trace(1, inputLine);
    }

    SymbolTable symbols(diagnostics);
    symbols.start();
    Scanner scanner(input, symbols, diagnostics);
    parseFormatFile(scanner, symbols, diagnostics, builder);
    symbols.end();
}

void writeStatus(Diagnostics& diagnostics) {
    unsigned id = msg::kCompilationComplete;
    int traceLevel = 1;
    switch (diagnostics.worstSeverity()) {
        case 0:
            break;
        case 1:
            id = msg::kWarningsGenerated;
            traceLevel = 2;
            break;
        case 2:
        case 3:
            id = msg::kErrorsDetected;
            traceLevel = 4;
            break;
        default:
            id = msg::kAbnormalTermination;
            traceLevel = 4;
            break;
    }
    const std::string status = diagnostics.message(id);
    diagnostics.writeListing(status);
    diagnostics.writeListing("\n");
    diagnostics.trace(traceLevel, status);
}

// The compile's outcome, the listing moved out of the diagnostics: nothing writes to them
// afterwards.
CompileResult resultOf(Diagnostics& diagnostics) {
    CompileResult result;
    result.worstSeverity = diagnostics.worstSeverity();
    result.ok = result.worstSeverity < 2;
    result.listing = diagnostics.takeListing();
    return result;
}

}  // namespace

std::string listingPathFor(std::string_view formatPath) {
    const size_t slash = formatPath.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view base = formatPath;
    const size_t dot = formatPath.rfind('.');
    if (dot != std::string_view::npos && dot >= nameStart && formatPath.size() - dot - 1 <= 3) {
        base = formatPath.substr(0, dot);
    }
    // Room for the extension as well (twice, for a format file named like a listing).
    std::string listing;
    listing.reserve(base.size() + 6);
    listing.assign(base);
    listing += ".ls";
    if (listing == formatPath) {
        listing += ".ls";
    }
    return listing;
}

CompileResult compileFile(const std::string& formatPath, const std::string& listingPath,
                          FormatBuilder& builder, CompileHost& host) {
    Diagnostics diagnostics(host);
    // The input is opened first: its status tells whether the listing would replace it, and it
    // is read through a buffer of ours, so neither looks at the file again.
    std::array<char, BUFSIZ> buffer;
    InputFile file(formatPath);
    int error = errno;
    struct stat status {};
    const bool opened = file && ::fstat(file.fd(), &status) == 0;
    const bool stamped = opened && S_ISREG(status.st_mode);
    if (opened && S_ISDIR(status.st_mode)) {
        // A folder opens for reading here but holds no text: it cannot be opened as a file.
        file.reset();
        error = EISDIR;
    } else if (opened && !S_ISREG(status.st_mode)) {
        // A fifo, a socket or a device has no end that a compile could wait for.
        file.reset();
        error = EINVAL;
    }

    ListingFile listing;
    const bool listingOpen = listing.open(listingPath, formatPath, opened ? &status : nullptr);
    if (!listingOpen) {
        // Unlike a failed input, an unwritable folder does not stop the compile.
        diagnostics.traceQuoted(4, msg::kCannotOpen, listingPath);
    }

    if (!file) {
        const std::string text = diagnostics.message(msg::kCannotOpen) + " " + formatPath;
        diagnostics.trace(4, text);
        diagnostics.traceQuoted(4, msg::kFileError, std::to_string(error));
        diagnostics.report(kSeverityFatal, text);
    } else {
        DescriptorInput input(file.fd(), buffer.data(), buffer.size(),
                              S_ISREG(status.st_mode) ? static_cast<size_t>(status.st_size)
                                                      : DescriptorInput::kSizeUnknown);
        compileInput(input, formatPath, diagnostics, builder);
    }
    writeStatus(diagnostics);
    file.reset();

    CompileResult result = resultOf(diagnostics);
    result.listingPath = listingPath;
    if (stamped) {
        result.inputStamped = true;
        result.inputStamp = platform::base::stampOf(status);
    }
    if (listingOpen && listing.commit(result.listing)) {
        result.listingWritten = true;
        if (const auto stamp = listing.committedStamp()) {
            result.listingStamped = true;
            result.listingStamp = *stamp;
        }
    } else {
        result.listingError = listing.error();
        if (listingOpen) {
            diagnostics.traceQuoted(4, msg::kCannotOpen, listingPath);
        }
    }
    return result;
}

bool writeListing(const std::string& formatPath, const struct stat& input, std::string_view listing,
                  int* error, std::optional<platform::base::FileStamp>* stamp) {
    ListingFile file;
    const bool written =
        file.open(listingPathFor(formatPath), formatPath, &input) && file.commit(listing);
    if (!written && error != nullptr) {
        *error = file.error();
    }
    if (written && stamp != nullptr) {
        *stamp = file.committedStamp();
    }
    return written;
}

CompileResult compileFormatFile(const std::string& formatPath, FormatBuilder& builder,
                                CompileHost& host) {
    return compileFile(formatPath, listingPathFor(formatPath), builder, host);
}

CompileResult compileText(std::string_view text, std::string_view name, FormatBuilder& builder,
                          CompileHost& host) {
    Diagnostics diagnostics(host);
    MemoryInput input(text);
    compileInput(input, name, diagnostics, builder);
    writeStatus(diagnostics);
    return resultOf(diagnostics);
}

}  // namespace ferlix::compiler
