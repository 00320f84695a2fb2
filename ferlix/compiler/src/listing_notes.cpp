// Lines that a format file's later steps add to the listing of its compile.
#include "ferlix/compiler/listing_notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ferlix/compiler/compile.h"
#include "listing_file.h"

namespace ferlix::compiler {

namespace {

// Composes one-line notes about failed bindings, adds lines to the listing that belongs to a
// format file, and gets the reason of such a note back out. Both directions find the listing
// through listingPathFor, and the writer and the reader share the marker texts below, so a changed
// wording leaves notes already written unfindable. Adding goes through ListingFile and its commit,
// while looking up reads the file directly.
constexpr std::string_view kBindingStart = "Cannot bind the formats of ";
constexpr std::string_view kBindingEnd = " to their type: ";
constexpr std::string_view kLineEnd = "\r\n";
// A listing longer than this is not searched: compiles write far shorter ones.
constexpr off_t kMaxRead = 1 << 20;

// Each line of the text without its line end; stops when `visit` answers true.
template <typename Visit>
bool anyLine(std::string_view text, Visit visit) {
    // A closing line end starts no further line: "a\r\nb\r\n" gives "a" and "b", and an empty text
    // gives none.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (visit(line)) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return false;
}

// The regular file at the path, never through a link; empty when it cannot be read.
std::string readListing(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type is checked
    // afterwards on the descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRead) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        // If the file shrank or a read failed, this cuts off the zero bytes that were never
        // filled.
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::string bindingNote(std::string_view prefix, std::string_view typeName,
                        std::string_view reason) {
    std::string line;
    line.reserve(prefix.size() + kBindingStart.size() + typeName.size() + kBindingEnd.size() +
                 reason.size());
    line.append(prefix).append(kBindingStart).append(typeName).append(kBindingEnd).append(reason);
    return line;
}

bool addListingLine(const std::string& formatPath, std::string_view line) {
    ListingFile listing;
    if (!listing.open(listingPathFor(formatPath), formatPath)) {
        return false;
    }
    const std::string* found = listing.found();
    if (found == nullptr) {
        return false;
    }
    // The line must come without its line end, as anyLine strips it before comparing. A repeated
    // line counts as success and writes nothing.
    if (anyLine(*found, [&](std::string_view held) { return held == line; })) {
        return true;
    }
    std::string text;
    // Room for two line ends: one may have to close an unfinished last line, the other ends the
    // new one.
    text.reserve(found->size() + kLineEnd.size() * 2 + line.size());
    text.append(*found);
    if (!text.empty() && text.back() != '\n') {
        text.append(kLineEnd);
    }
    text.append(line).append(kLineEnd);
    return listing.commit(text);
}

std::string bindingReasonIn(const std::string& formatPath, std::string_view typeName) {
    const std::string text = readListing(listingPathFor(formatPath));
    std::string marker;
    marker.append(kBindingStart).append(typeName).append(kBindingEnd);
    std::string reason;
    anyLine(text, [&](std::string_view line) {
        // The marker is searched within the line because bindingNote puts a prefix before it. The
        // first matching line wins; without one the reason stays empty.
        const size_t at = line.find(marker);
        if (at == std::string_view::npos) {
            return false;
        }
        reason = line.substr(at + marker.size());
        return true;
    });
    return reason;
}

}  // namespace ferlix::compiler
