// Compiles every sample format file (and the fuzzer's seed files): all clean; every prefix of
// them gives a result and a whole listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace ferlix::compiler {
namespace {

namespace fs = std::filesystem;

// Walks both roots with all their subfolders and keeps the regular files whose extension is
// exactly ".fmt". A root that is not a directory is skipped, so the list can come back empty.
std::vector<fs::path> formatFiles() {
    std::vector<fs::path> files;
    for (const fs::path& root :
         {fs::path(MIRABUS_SAMPLES_DIR), fs::path(MIRABUS_TEST_DIR) / ".." / "fuzz" / "seeds"}) {
        if (!fs::is_directory(root)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().extension() == ".fmt") {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration order is unspecified; sorting keeps the order of failures the same from
    // run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps carriage returns as they are, so the compiler gets the file's own bytes. A
// file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Samples, EveryFormatFileCompilesCleanly) {
    const auto files = formatFiles();
    // With no files the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const auto compiled = testing::compile(readFile(file));
        EXPECT_TRUE(compiled.result.ok);
        // Stricter than ok, which also holds for severity 1, as the prefix test below requires.
        EXPECT_EQ(compiled.result.worstSeverity, 0);
        EXPECT_EQ(testing::messagesOf(compiled.listing), std::vector<std::string>{});
        EXPECT_FALSE(compiled.builder.formats.empty());
    }
}

TEST(Samples, CompilingFromTheFileGivesTheSameFormats) {
    for (const fs::path& file : formatFiles()) {
        SCOPED_TRACE(file.string());
        testing::RecordingBuilder fromFile;
        CompileHost host;
        // The listing goes to a temporary folder; the samples stay untouched.
        const fs::path listing =
            fs::temp_directory_path() / ("ferlix-sample-" + file.stem().string() + ".ls");
        const CompileResult result = compileFile(file.string(), listing.string(), fromFile, host);
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.listingWritten);
        // Removed within the loop because two files with the same stem in different folders share
        // this path.
        fs::remove(listing);
        const auto fromText = testing::compile(readFile(file));
        EXPECT_EQ(fromFile.formats, fromText.builder.formats);
        EXPECT_EQ(fromFile.calls, fromText.builder.calls);
    }
}

TEST(Samples, EveryPrefixGivesAResultAndAWholeListing) {
    for (const fs::path& file : formatFiles()) {
        SCOPED_TRACE(file.string());
        const std::string text = readFile(file);
        // Every byte for small files, some two thousand cuts for large ones.
        const size_t step = std::max<size_t>(1, text.size() / 2000);
        // Takes the lengths 0, step, 2 * step and so on, short of the whole text. A file of 9000
        // bytes has step 4 and gives 2250 cuts; below 4000 bytes the step is 1.
        for (size_t length = 0; length < text.size(); length += step) {
            const auto compiled = testing::compile(std::string_view(text).substr(0, length));
            // ASSERT leaves the test at the first bad length, which the message prints.
            ASSERT_EQ(compiled.result.ok, compiled.result.worstSeverity < 2) << length;
            const std::string& listing = compiled.listing;
            ASSERT_TRUE(listing.ends_with("Compilation complete.\n") ||
                        listing.ends_with("Errors detected.\n") ||
                        listing.ends_with("Abnormal termination.\n"))
                << length;
        }
    }
}

}  // namespace
}  // namespace ferlix::compiler
