// The files of a benchmark run: folders kept for the whole run and removed at its end, whole-file
// reads and writes, and the sample catalog scaled by copies of its manufacturer sets.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace detail {

inline std::vector<std::string>& keptFolders() {
    static std::vector<std::string> folders;
    return folders;
}

inline std::string& programName() {
    static std::string name = "benchmark";
    return name;
}

}  // namespace detail

/// Removes the folders kept for the run.
inline void RemoveKeptFolders() {
    for (const std::string& folder : detail::keptFolders()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    detail::keptFolders().clear();
}

/// The name that failures are told under.
inline void SetProgramName(std::string name) {
    detail::programName() = std::move(name);
}

/// Work that every benchmark needs failed: no time would mean anything. Says why on standard
/// error, removes the kept folders and ends the program.
[[noreturn]] inline void Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", detail::programName().c_str(), text.c_str());
    RemoveKeptFolders();
    std::exit(1);
}

/// A new folder in the temporary folder whose name starts with `name`; the caller removes it.
inline std::string MakeTemp(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a folder like " + pattern);
    }
    return pattern;
}

/// Has RemoveKeptFolders remove a folder at the end of the run.
inline void KeepFolder(std::string folder) {
    detail::keptFolders().push_back(std::move(folder));
}

/// A new folder as MakeTemp makes it, kept for the whole run.
inline std::string MakeKeptFolder(const char* name) {
    std::string folder = MakeTemp(name);
    KeepFolder(folder);
    return folder;
}

/// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// Writes a file whole, making its folder first; fails the run when it cannot.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (out.fail()) {
        Fail("cannot write " + path.string());
    }
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

/// Where a scaled catalog puts its copies: each set in a folder of its own ("copy<k>/hollen"),
/// or every set in one folder "sets" with the copy's number after each file's stem.
enum class Layout { kFolderASet, kOneFolder };

/// What a scaled catalog's vesk.cat lists: its folders and files as the sample's does, or its
/// folders only (a refresh lists their files).
enum class Listing { kFiles, kFolders };

/// Writes into `types` the sample catalog of `samples` (samples/Types) with its standard set once
/// and its three manufacturer sets copied `copies` times (up to 4,096): copy k gets the
/// manufacturer IDs A0+k and B0+k in two bytes instead of 01:23 and 04:56, so its sets refer to
/// each other and to the standard set as the originals do. Files are listed only with
/// kFolderASet.
inline void WriteScaledCatalog(const std::filesystem::path& samples,
                               const std::filesystem::path& types, int copies, Layout layout,
                               Listing listing) {
    namespace fs = std::filesystem;
    if (listing == Listing::kFiles && layout != Layout::kFolderASet) {
        Fail("a catalog of one folder is listed by its folders only");
    }
    fs::create_directories(types);
    fs::copy(samples / "standard", types / "standard", fs::copy_options::recursive);
    std::vector<std::string> fileLines;
    std::istringstream catalog(ReadFile(samples / "vesk.cat"));
    for (std::string line; std::getline(catalog, line);) {
        if (line.find("<file ") != std::string::npos) {
            fileLines.push_back(line);
        }
    }
    std::string folders = "  <folder path=\"standard\" />\n";
    std::string files;
    for (const std::string& line : fileLines) {
        if (line.find("folder=\"1\"") != std::string::npos) {
            files += line + "\n";
        }
    }
    if (layout == Layout::kOneFolder) {
        folders += "  <folder path=\"sets\" />\n";
    }
    auto hex = [](unsigned byte) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", byte & 0xFFu);
        return std::string(text);
    };
    const char* subfolders[] = {"hollen", "hollen/vx200", "tessaro"};
    int folder = 1;
    for (int k = 0; k < copies; ++k) {
        const std::string lo = hex(unsigned(k));
        const std::string a = hex(0xA0u + (unsigned(k) >> 8)), b = hex(0xB0u + (unsigned(k) >> 8));
        auto rename = [&](std::string text) {
            text = ReplaceAll(text, "80:01:23:", "80:" + a + ":" + lo + ":");
            text = ReplaceAll(text, "80:04:56:", "80:" + b + ":" + lo + ":");
            text = ReplaceAll(text, "800123", "80" + a + lo);
            return ReplaceAll(text, "800456", "80" + b + lo);
        };
        for (int s = 0; s < 3; ++s) {
            const std::string target = "copy" + std::to_string(k) + "/" + subfolders[s];
            for (const auto& entry : fs::directory_iterator(samples / subfolders[s])) {
                if (!entry.is_regular_file()) {
                    continue;
                }
                const fs::path to = layout == Layout::kOneFolder
                                        ? types / "sets" /
                                              (entry.path().stem().string() + std::to_string(k) +
                                               entry.path().extension().string())
                                        : types / target / entry.path().filename();
                WriteFile(to, rename(ReadFile(entry.path())));
            }
            if (layout == Layout::kOneFolder) {
                continue;
            }
            folders += "  <folder path=\"" + target + "\" />\n";
            ++folder;
            if (listing == Listing::kFiles) {
                const std::string original = "folder=\"" + std::to_string(s + 2) + "\"";
                for (const std::string& line : fileLines) {
                    if (line.find(original) != std::string::npos) {
                        files += rename(ReplaceAll(line, original,
                                                   "folder=\"" + std::to_string(folder) + "\"")) +
                                 "\n";
                    }
                }
            }
        }
    }
    WriteFile(types / "vesk.cat",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<catalog version=\"1.0\">\n" +
                  folders + (listing == Listing::kFiles ? files : "") + "</catalog>\n");
}

}  // namespace bench
