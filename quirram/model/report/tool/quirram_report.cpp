// quirram-report: reports a whole catalog into a folder without the wizard.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/latin1.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/report_folder.h"
#include "quirram/model/report/report_run.h"
#include "quirram/model/sets/catalog.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: quirram-report CATALOG OUTPUT_FOLDER [--target xml|talvo]\n");
    return 2;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return path;
    }
    return std::string(buffer) + "/" + path;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Names and paths as the terminal may show them: a control character (C0, DEL, or C1 as a
// Latin-1 byte or in UTF-8) is written as "\xHH", so a set named with escape sequences cannot
// rewrite the user's screen. Letters of either encoding pass. Line breaks (LF, CR LF) and tabs
// are kept where `keepLineEnds` says so, for messages of several lines.
std::string Visible(const std::string& text, bool keepLineEnds = false) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        static const char kDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kDigits[c >> 4];
        out += kDigits[c & 0xf];
    };
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        size_t next = at;
        char32_t cp = 0;
        if (c >= 0x80 && platform::base::nextUtf8(text, &next, &cp)) {
            if (cp <= 0x9f) {  // a C1 control in UTF-8
                for (; at < next; ++at) {
                    escape(static_cast<unsigned char>(text[at]));
                }
            } else {
                out.append(text, at, next - at);
                at = next;
            }
            continue;
        }
        const bool lineEnd = keepLineEnds && (c == '\n' || c == '\t' ||
                                              (c == '\r' && text.compare(at + 1, 1, "\n") == 0));
        if ((c < 0x20 && !lineEnd) || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
            escape(c);
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out;
}

// "1 enumeration", "2 enumerations".
std::string Count(const drf::CSet& set, drf::ItemKind kind, const char* noun) {
    const size_t n = set.GetItems(kind).size();
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

int main(int argc, char** argv) {
    std::string target;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--target") == 0 && i + 1 < argc) {
            target = argv[++i];
            if (target != "xml" && target != "talvo") {
                return Usage();
            }
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage();
        } else if (count < 2) {
            positional[count++] = argv[i];
        } else {
            return Usage();
        }
    }
    if (count != 2) {
        return Usage();
    }
    // The catalog may be named by its folder or by its file; the index page names it, and is
    // read from anywhere, so the path is made whole.
    std::string catalogFolder = WithoutTrailingSlashes(Absolute(positional[0]));
    struct stat status {};
    if (::stat(catalogFolder.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        size_t slash = catalogFolder.find_last_of('/');
        catalogFolder = slash == std::string::npos ? "." : catalogFolder.substr(0, slash);
    }
    std::string output = WithoutTrailingSlashes(Absolute(positional[1]));

    // The catalog is only read: a catalog that cannot be read leaves no output folder behind.
    std::string err;
    CPersist preferences;
    preferences.SetOutputFolder(output);
    if (!target.empty()) {
        preferences.SetTargetPlatform(target);
    }
    drf::CCatalog catalog;
    if (!catalog.Open(catalogFolder, 1, &err)) {
        std::fprintf(stderr, "quirram-report: cannot read the catalog in %s: %s\n",
                     Visible(catalogFolder).c_str(), Visible(err, true).c_str());
        return 1;
    }

    // Refuse an unusable output folder before anything is written.
    if (!CreateFolderPath(output, &err)) {
        std::fprintf(stderr, "quirram-report: cannot create the output folder %s: %s\n",
                     Visible(output).c_str(), Visible(err, true).c_str());
        return 1;
    }
    if (::access(output.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "quirram-report: the output folder %s is not writable: %s\n",
                     Visible(output).c_str(), GetSystemErrorText(errno).c_str());
        return 1;
    }

    catalog.SetRequest(0, "", "", 0);
    catalog.SetLanguages(preferences.GetLanguages());

    quirram::CReportRun run(catalog, preferences);
    // A run that throws has written what it held back; what it logged is still told below.
    bool ok = false;
    try {
        ok = run.Run(0, "", "", &err);
    } catch (const std::exception& e) {
        err = e.what();
    }
    for (const auto& entry : catalog.GetSets()) {
        const drf::CSet& set = entry.second;
        if (set.IsExcluded()) {
            std::printf("%s: excluded\n", Visible(set.GetLabel()).c_str());
            continue;
        }
        if (const drf::CSet& holder = quirram::ReportFolderHolder(catalog, set);
            !preferences.IsTalvoTarget() && &holder != &set) {
            std::printf("%s: not reported, its report folder %s is the one of %s\n",
                        Visible(quirram::NameApartFrom(set, holder)).c_str(),
                        Visible(set.GetReportFolder()).c_str(),
                        Visible(quirram::NameApartFrom(holder, set)).c_str());
            continue;
        }
        std::printf("%s: %s, %s, %s, %s in %s\n", Visible(set.GetLabel()).c_str(),
                    Count(set, drf::kNvtItem, "network variable type").c_str(),
                    Count(set, drf::kCptItem, "configuration property type").c_str(),
                    Count(set, drf::kEnumItem, "enumeration").c_str(),
                    Count(set, drf::kFptItem, "functional profile").c_str(),
                    Visible(preferences.IsTalvoTarget() ? output + "/" + set.GetPackagePath()
                                                        : set.GetReportFolder())
                        .c_str());
    }
    if (!ok) {
        std::fprintf(stderr, "quirram-report: the report ended with errors: %s\n",
                     Visible(err, true).c_str());
    }
    // The warnings and errors are what the wizard's error log would hold.
    size_t warnings = 0;
    for (const auto& line : run.GetLines()) {
        if (line.level != 0) {
            std::fprintf(stderr, "%s\n", Visible(line.text, true).c_str());
            ++warnings;
        }
    }
    if (warnings != 0) {
        std::fprintf(stderr, "quirram-report: %zu warning%s or error%s\n", warnings,
                     warnings == 1 ? "" : "s", warnings == 1 ? "" : "s");
    }
    return ok ? 0 : 1;
}
