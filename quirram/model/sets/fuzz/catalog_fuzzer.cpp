// Fuzz target: a catalog and the set files it names, all from the input, opened, walked into
// sets, loaded whole and resolved across its scopes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dorvan/dorvan.h"
#include "platform/fuzz/work_folder.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/sets/catalog.h"

namespace {

// A catalog names a few files at most here; the rest of the input is theirs.
constexpr size_t kMaxFiles = 24;

// The input is the catalog, then the contents of the files it lists in list order, each part
// ending at a NUL byte.
std::vector<std::string_view> Parts(std::string_view input) {
    std::vector<std::string_view> parts;
    while (parts.size() <= kMaxFiles) {
        size_t cut = input.find('\0');
        parts.push_back(input.substr(0, cut));
        if (cut == std::string_view::npos) {
            break;
        }
        input.remove_prefix(cut + 1);
    }
    return parts;
}

// The files the catalog lists that lie inside its folder (a listed path may lead anywhere).
std::vector<std::filesystem::path> ListedFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    VeskCatalogHandle handle = 0;
    if (VeskOpenCatalog(folder.c_str(), 1, &handle) != VESK_OK) {
        return files;
    }
    uint16_t total = 0;
    VeskGetCatalogInfo(handle, &total, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string inside = folder.string() + "/";
    for (uint16_t i = 1; i <= total && files.size() < kMaxFiles; ++i) {
        char path[4096] = {};
        uint32_t length = sizeof path - 1;
        VeskByteArray programId = nullptr;
        if (VeskCatalogGetFile(handle, VESK_FILE_ANY, i, nullptr, &programId, nullptr, nullptr,
                               nullptr, nullptr, path, &length) == VESK_OK) {
            std::filesystem::path file = std::filesystem::path(path).lexically_normal();
            if (file.string().rfind(inside, 0) == 0 && file.filename() != "vesk.cat") {
                files.push_back(file);
            }
        }
        if (programId != nullptr) {
            VeskFreeByteArray(programId);
        }
    }
    VeskCloseCatalog(handle);
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path work = platform::fuzz::WorkFolder("catalog-fuzz");
    const std::filesystem::path folder = work / "types";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    std::vector<std::string_view> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    auto write = [](const std::filesystem::path& path, std::string_view bytes) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        platform::fuzz::WriteInput(path.string(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size());
    };
    write(folder / "vesk.cat", parts[0]);
    std::vector<std::filesystem::path> files = ListedFiles(folder);
    for (size_t i = 0; i < files.size() && i + 1 < parts.size(); ++i) {
        write(files[i], parts[i + 1]);
    }

    drf::CCatalog catalog;
    std::string err;
    catalog.Open(folder.string(), 1, &err);
    CPersist preferences;
    preferences.SetOutputFolder((work / "out").string());
    preferences.SetAutoDependencies(true);
    for (auto& [key, set] : catalog.GetSets()) {
        catalog.FindSet(key);
        set.ApplyReportOptions(catalog, preferences, &err);
        set.SelectKind(drf::kReportSet, true);
        set.Load(catalog, drf::kReportSet, "*", &err);
        set.Prepare(catalog);
    }
    // Resolution may load referees into other sets; a few rounds as the report runs them.
    for (int round = 0; round < 4; ++round) {
        uint32_t loaded = 0;
        for (auto& [key, set] : catalog.GetSets()) {
            set.ResolveReferences(catalog, loaded, &err);
        }
        if (loaded == 0) {
            break;
        }
    }
    for (auto& [key, set] : catalog.GetSets()) {
        drf::CSet* lower = nullptr;
        for (uint32_t scope = 0; scope < set.GetScope(); ++scope) {
            catalog.FindSetByReference(set, drf::kFileType, scope, &lower);
        }
        catalog.FindSetBySimpleName(set.GetFilePath(drf::kFileType));
    }
    return 0;
}
