// The catalog tree read through the access library, whatever the length of its folders' paths
// and of its items' names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "catalog_tree.h"
#include "platform/testing/finishes_within.h"

namespace plentor {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own under the system's temporary folder and deletes it
// with everything the test left there. Tests build both their files and the paths they expect in
// labels and messages from `dir_`.
class CatalogTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `mkdtemp` writes the unique name over the six X characters in place, so it needs a
        // writable string and not a literal.
        std::string t = (fs::temp_directory_path() / "plentor-tree-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        // Expected paths are compared as exact text, so any symbolic link in the temporary path is
        // resolved here once.
        dir_ = fs::canonical(t).string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Makes a folder below the test's folder whose path is `length` bytes long.
    std::string folderOfLength(size_t length) const {
        // With `dir_` 30 bytes long and a `length` of 1000, 970 bytes are left: four names of 200
        // take 201 each with their slash, and a last name of 165 takes the remaining 166. A
        // `length` no greater than that of `dir_` gives `dir_` itself.
        std::string path = dir_;
        while (path.size() < length) {
            // The critical value is 202: a name of 200 would leave one byte, enough for a slash
            // but no name. Taking 100 instead leaves 101, which a second name of 100 fills
            // exactly. With 203 left, a name of 200 still leaves two bytes, a slash and one
            // letter.
            const size_t left = length - path.size();
            // A last name of at most 200 bytes; never one byte left over for a name of none.
            const size_t name = left <= 201 ? left - 1 : left < 203 ? 100 : 200;
            path += "/" + std::string(name, 'd');
        }
        fs::create_directories(path);
        return path;
    }

    // Absolute and without a trailing slash, so tests append "/name" to it.
    std::string dir_;
};

/// Writes a set `name` into `folder` whose every item is called `item`.
void writeSet(const std::string& folder, const std::string& name, const std::string& item) {
    // The program ID and scope are the same for every set this function writes, whatever its name.
    // The tests with two sets depend on that, because only path and name then tell the sets apart.
    const char* head = "<head pid=\"80:04:56:21:00:00:00:00\" scope=\"4\" data=\"3.00\"/>";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // complete before the catalog is made from it.
    std::ofstream(folder + "/" + name + ".typ")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<types version=\"3.0\">" << head
        << "<nvt idx=\"1\" name=\"" << item << "\"><ulong/></nvt>"
        << "<cpt idx=\"1\" name=\"" << item << "\"><ulong/></cpt>"
        << "<enumset idx=\"1\" name=\"" << item << "\"><m v=\"0\" name=\"A\"/></enumset>"
        << "</types>\n";
    std::ofstream(folder + "/" + name + ".fpt")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles version=\"3.0\">" << head
        << "<fpt idx=\"1\" key=\"20200\" name=\"" << item << "\" principal=\"1\">"
        << "<nv name=\"nvoA\" mandatory=\"1\" type=\"4:1\" dir=\"out\"/></fpt></profiles>\n";
}

TEST_F(CatalogTreeTest, LongFolderPathsAndItemNamesComeWhole) {
    // Paths and names were read into buffers of 1024 and 256 bytes: a set in a deeper folder
    // was left out of the tree and the folder's row cut, a longer name was cut.
    const struct {
        // All three are lengths in bytes. The set's length leaves out the slash before it and the
        // four bytes of ".typ" or ".fpt": 1014 + 1 + 4 + 4 is 1023, which with a null just fills
        // 1024, and a folder of 1015 goes one over. The last case makes paths of 4005 bytes, still
        // below Linux's limit of 4096.
        size_t folder;
        size_t set;
        size_t item;
    } cases[] = {
        {200, 8, 20},      {1000, 8, 255},  // every path and name fitted
        {1014, 4, 256},     // the files' paths of 1023 bytes fitted, the name did not
        {1015, 4, 300},     // paths of 1024 bytes
        {1100, 200, 1023},  // the folder's path too
        {3800, 200, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("folder " + std::to_string(c.folder) + ", item " + std::to_string(c.item));
        const std::string folder = folderOfLength(c.folder);
        // The cases sit one byte either side of a limit, so a folder of nearly the right length
        // would test something else.
        ASSERT_EQ(folder.size(), c.folder);
        const std::string set(c.set, 's');
        const std::string item(c.item, 'i');
        writeSet(folder, set, item);
        std::string err;
        // The set's files must be on disk first: the catalog is created from what the folder
        // holds, and the tree is then read from that catalog.
        ASSERT_TRUE(createCatalog(folder, &err)) << err;
        TreeNode root;
        ASSERT_TRUE(readCatalogTree(folder, &root, &err)) << err;
        ASSERT_EQ(root.children.size(), 1u);
        const TreeNode& shown = root.children[0];
        EXPECT_EQ(shown.label, folder);
        ASSERT_EQ(shown.children.size(), 1u);
        const TreeNode& s = shown.children[0];
        EXPECT_EQ(s.label, set);
        EXPECT_EQ(s.setPath, folder + "/" + set);
        // Collects the items of all kinds into one list, so a single comparison checks the names,
        // the order of the kinds and that no item is extra or missing. `text2` carries the bare
        // item name.
        std::vector<std::string> items;
        for (const TreeNode& kind : s.children) {
            for (const TreeNode& i : kind.children) {
                items.push_back(kind.label + ": " + i.text2);
            }
        }
        EXPECT_EQ(items,
                  (std::vector<std::string>{
                      "Network Variable Types: " + item, "Configuration Property Types: " + item,
                      "Functional Profiles: " + item, "Enumerations: " + item}));
        // The longer cases share their leading folders of 200-byte names, so the folder is emptied
        // to keep one case's files from standing in the path of the next.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            fs::remove_all(entry.path());
        }
    }
}

TEST_F(CatalogTreeTest, CopiesOfASetInTwoFoldersAreTwoSets) {
    // Sets were told apart by program ID and scope alone: a copy's files were shown as the
    // first folder's set and its own folder stayed empty.
    const std::string first = dir_ + "/first";
    const std::string copy = dir_ + "/copy";
    fs::create_directories(first);
    fs::create_directories(copy);
    writeSet(first, "mine", "nvoOne");
    writeSet(copy, "mine", "nvoTwo");
    // The catalog names the folders relative to itself, while the rows are expected to show their
    // full paths. It has to exist before `createCatalog`, which fills in the sets of the folders
    // it lists.
    std::ofstream(dir_ + "/vesk.cat") << "<catalog version=\"1.0\"><folder path=\"first\"/>"
                                         "<folder path=\"copy\"/></catalog>";
    std::string err;
    ASSERT_TRUE(createCatalog(dir_, &err)) << err;
    TreeNode root;
    ASSERT_TRUE(readCatalogTree(dir_, &root, &err)) << err;
    ASSERT_EQ(root.children.size(), 2u);
    // The two sets differ only in their folder and item names, so finding "nvoOne" under the copy,
    // or both names in one folder, would show that they were mixed up.
    for (const auto& shownSet : {std::pair{first, "nvoOne"}, std::pair{copy, "nvoTwo"}}) {
        const std::string& folder = shownSet.first;
        const std::string name = shownSet.second;
        SCOPED_TRACE(folder);
        // Looks the folder up by its label, so the test does not depend on which of the two comes
        // first.
        auto shown = std::find_if(root.children.begin(), root.children.end(),
                                  [&](const TreeNode& n) { return n.label == folder; });
        ASSERT_NE(shown, root.children.end());
        ASSERT_EQ(shown->children.size(), 1u);
        const TreeNode& set = shown->children[0];
        // The path ends in the set's name without an extension, since it stands for both the type
        // file and the profile file.
        EXPECT_EQ(set.setPath, folder + "/mine");
        std::vector<std::string> items;
        for (const TreeNode& kind : set.children) {
            for (const TreeNode& i : kind.children) {
                items.push_back(kind.label + ": " + i.text2);
            }
        }
        EXPECT_EQ(items,
                  (std::vector<std::string>{
                      "Network Variable Types: " + name, "Configuration Property Types: " + name,
                      "Functional Profiles: " + name, "Enumerations: " + name}));
    }
}

/// The sample catalog copied into `folder`.
void copySamples(const std::string& folder) {
    // Existing files are not overwritten but make the copy throw, so a test that copies the
    // samples repeatedly must remove `folder` in between.
    fs::copy(MIRABUS_SAMPLES_DIR "/Types", folder, fs::copy_options::recursive);
}

// Binary mode keeps every byte, so text that is changed and written back differs only where the
// test changed it. A file that does not open gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(CatalogTreeTest, ACatalogThatDoesNotReadSaysWhatIsWrongWithIt) {
    // Each of these was "Bad checksum." or "not a regular file", naming neither the file nor
    // what was wrong with it.
    const std::string whole = readAll(MIRABUS_SAMPLES_DIR "/Types/vesk.cat");
    const std::string damaged =
        "it is damaged (not well-formed XML, or an entry with a missing or wrong value)";
    const std::string cut = "it is cut short (its XML ends before it is complete)";
    struct Case {
        const char* name;
        // Receives the full path of the copied vesk.cat and damages it there; the samples
        // themselves stay as they are.
        std::function<void(const std::string&)> spoil;
        std::string why;
    } cases[] = {
        {"empty", [](const std::string& cat) { writeAll(cat, ""); }, "it is empty"},
        {"cut short", [&](const std::string& cat) { writeAll(cat, whole.substr(0, 300)); }, cut},
        {"blank", [](const std::string& cat) { writeAll(cat, "\r\n"); }, cut},
        {"not XML", [](const std::string& cat) { writeAll(cat, "catalog\n"); }, damaged},
        {"not well-formed",
         [&](const std::string& cat) {
             // "</catalog>" is 10 characters long, hence the count. Misspelling only the end tag
             // leaves the text complete but its tags unmatched, which must be told apart from a
             // file that is cut short.
             std::string text = whole;
             text.replace(text.find("</catalog>"), 10, "</catalg>");
             writeAll(cat, text);
         },
         damaged},
        {"another root", [](const std::string& cat) { writeAll(cat, "<types version=\"1.0\"/>"); },
         "it is not a catalog"},
        {"newer version",
         [](const std::string& cat) { writeAll(cat, "<catalog version=\"9.0\"/>"); },
         "its format version is not one that can be read (Wrong version. The format version of " +
             dir_ + "/Types/vesk.cat is \"9.0\": this library reads version 1.)"},
        {"dangling link",
         [](const std::string& cat) {
             // A link cannot be created over an existing file, so the copy goes first. The target
             // is relative and is looked up beside the link, where no "gone.cat" exists.
             fs::remove(cat);
             fs::create_symlink("gone.cat", cat);
         },
         "it is a link to nothing"},
        {"link loop",
         [](const std::string& cat) {
             // The link has its own name as its target, so resolving it never ends and the system
             // gives up with the error quoted below.
             fs::remove(cat);
             fs::create_symlink("vesk.cat", cat);
         },
         "it cannot be reached (Too many levels of symbolic links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir_ + "/Types";
        copySamples(folder);
        c.spoil(folder + "/vesk.cat");
        TreeNode root;
        // A mark to show that a failed read leaves the caller's tree alone: the label must still
        // be there afterwards.
        root.label = "kept";
        std::string err;
        EXPECT_FALSE(readCatalogSets(folder, &root, &err));
        // The sentence around the reason is the same for each case, so the table holds only the
        // part that differs. It names the file without its folder.
        EXPECT_EQ(err, "The catalog file vesk.cat cannot be read: " + c.why + ".");
        EXPECT_EQ(root.label, "kept");
        fs::remove_all(folder);
    }
}

TEST_F(CatalogTreeTest, AFolderThatCannotBeOpenedSaysWhy) {
    // A platform folder naming a file was "The folder does not exist." below that file.
    std::ofstream(dir_ + "/file") << "x";
    // Both targets are relative to `dir_`: "gone" does not exist there, and "loop" is the link
    // itself.
    fs::create_symlink("gone", dir_ + "/dangling");
    fs::create_symlink("loop", dir_ + "/loop");
    // The paths below a file must blame the file and not the first missing name: for
    // "/file/a/Types" the message names "/file", although "a" does not exist either.
    struct Case {
        std::string folder;
        std::string err;
    } cases[] = {
        {dir_ + "/nowhere", "The folder does not exist."},
        {dir_ + "/nowhere/Types", "The folder does not exist."},
        {dir_ + "/file", "The path names a file, not a folder."},
        {dir_ + "/file/Types",
         "The folder does not exist: " + dir_ + "/file is a file, not a folder."},
        {dir_ + "/file/a/Types",
         "The folder does not exist: " + dir_ + "/file is a file, not a folder."},
        {dir_ + "/dangling", "The folder is a link to nothing."},
        {dir_ + "/loop", "The folder cannot be reached (Too many levels of symbolic links)."},
    };
    // Unlike the damaged catalogs above, these fail before any vesk.cat is reached, so the message
    // speaks of the folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TreeNode root;
        std::string err;
        EXPECT_FALSE(readCatalogSets(c.folder, &root, &err));
        EXPECT_EQ(err, c.err);
    }
}

/// The labels of the rows under each kind of the set shown as `setName`, as "kind: row".
std::vector<std::string> rowsOfSet(TreeNode& root, const std::string& setName) {
    // Takes the tree as non-const because it fills in the chosen set's items while it collects
    // them. If several folders show a set of this name, the rows of all of them are joined in tree
    // order.
    std::vector<std::string> rows;
    for (TreeNode& folder : root.children) {
        for (TreeNode& set : folder.children) {
            if (set.label != setName) {
                continue;
            }
            // A tree from `readCatalogSets` has its items read only here, set by set. Callers may
            // ask for the same set twice, and the second reading must not add the rows again.
            readSetItems(&set);
            for (const TreeNode& kind : set.children) {
                for (const TreeNode& row : kind.children) {
                    rows.push_back(kind.label + ": " + row.label);
                }
            }
        }
    }
    return rows;
}

TEST_F(CatalogTreeTest, ItemsAtTheLastIndexAreListed) {
    // The items were counted up to the highest index with a 16-bit index, which never passed
    // 65535: a file with an item there hung the tree.
    const std::string folder = dir_ + "/Types";
    // 65535 is the highest value of 16 bits: adding one gives 0, so a 16-bit counter compared with
    // it by "not greater than" never leaves its loop. Each of the four kinds gets its only item
    // there, so each kind's loop is tried.
    fs::create_directories(folder);
    const char* head = "<head pid=\"80:04:56:21:00:00:00:00\" scope=\"4\"/>";
    std::ofstream(folder + "/last.typ")
        << "<types version=\"3.0\">" << head
        << "<nvt idx=\"65535\" name=\"UNVT_last\"><ulong/></nvt>"
        << "<cpt idx=\"65535\" name=\"UCPT_last\"><ulong/></cpt>"
        << "<enumset idx=\"65535\" name=\"last_t\"><m v=\"0\" name=\"A\"/></enumset></types>";
    std::ofstream(folder + "/last.fpt") << "<profiles version=\"3.0\">" << head
                                        << "<fpt idx=\"65535\" key=\"65535\" name=\"UFPT_last\"/>"
                                        << "</profiles>";
    std::string err;
    ASSERT_TRUE(createCatalog(folder, &err)) << err;
    // In a child: a regression hangs there, and this test fails.
    const auto outcome = platform::testing::finishesWithin(std::chrono::seconds(60), [&] {
        TreeNode root;
        std::string why;
        if (!readCatalogSets(folder, &root, &why)) {
            return 1;
        }
        const std::vector<std::string> expected = {
            "Network Variable Types: UNVT_last", "Configuration Property Types: UCPT_last",
            "Functional Profiles: UFPT_last", "Enumerations: last_t"};
        return rowsOfSet(root, "last") == expected ? 0 : 2;
    });
    // Checked apart from the exit code, so a hang can be told from a wrong answer.
    EXPECT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(CatalogTreeTest, ASetFileThatDoesNotReadSaysWhyUnderTheKindsItFills) {
    // A set whose type or profile file did not open showed kinds without items, and nothing
    // said why.
    const std::string damaged =
        "it is damaged (not well-formed XML, or an entry with a missing or wrong value)";
    const std::string cut = "it is cut short (its XML ends before it is complete)";
    const std::string folder = dir_ + "/Types";
    // One type file fills three of the four kinds and the profile file one. A `typeWhy` is
    // therefore expected three times and a `profileWhy` once.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;  ///< given the set's folder
        std::string typeWhy;                            ///< "" when tessaro.typ reads
        std::string profileWhy;                         ///< "" when tessaro.fpt reads
    } cases[] = {
        {"files removed",
         [](const std::string& set) {
             // The catalog still lists both files, so the set keeps its row and the loss shows
             // only when its items are read.
             fs::remove(set + "/tessaro.typ");
             fs::remove(set + "/tessaro.fpt");
         },
         "it does not exist", "it does not exist"},
        {"folder removed", [](const std::string& set) { fs::remove_all(set); },
         "its folder " + folder + "/tessaro does not exist",
         "its folder " + folder + "/tessaro does not exist"},
        {"folder a dangling link",
         [](const std::string& set) {
             // The whole folder must go before a link can take its name. The reason expected is
             // then about the folder and not about either file in it.
             fs::remove_all(set);
             fs::create_symlink("gone", set);
         },
         "its folder " + folder + "/tessaro is a link to nothing",
         "its folder " + folder + "/tessaro is a link to nothing"},
        {"folder a link loop",
         [](const std::string& set) {
             // "tessaro" is looked up beside the link and is the link itself, so the folder can
             // never be reached.
             fs::remove_all(set);
             fs::create_symlink("tessaro", set);
         },
         "its folder " + folder + "/tessaro cannot be reached (Too many levels of symbolic links)",
         "its folder " + folder + "/tessaro cannot be reached (Too many levels of symbolic links)"},
        {"empty files",
         [](const std::string& set) {
             writeAll(set + "/tessaro.typ", "");
             writeAll(set + "/tessaro.fpt", "");
         },
         "it is empty", "it is empty"},
        {"type file cut short",
         [](const std::string& set) {
             // The argument is read in full before `writeAll` is entered and truncates the same
             // file.
             writeAll(set + "/tessaro.typ", readAll(set + "/tessaro.typ").substr(0, 200));
         },
         cut, ""},
        {"type file with a record that does not add up",
         [](const std::string& set) {
             // The file stays well-formed and only its sizes disagree: the struct claims 1 byte
             // where its members take 3. The new text adds no line break, so the line number in
             // the expected message still holds.
             std::string text = readAll(set + "/tessaro.typ");
             const std::string entry = "<struct name=\"entry\">";
             text.replace(text.find(entry), entry.size(), "<struct name=\"entry\" size=\"1\">");
             writeAll(set + "/tessaro.typ", text);
         },
         "the access library refused it (Type tree error. Network variable type 3 "
         "\"UNVT_sceneSet\", line 19: in <struct name=\"entry\">, size=\"1\" is less than the 3 "
         "bytes its members take.)",
         ""},
        {"type file with a value out of range",
         [](const std::string& set) {
             // 256 is the first value that does not fit an unsigned byte. Only the first match is
             // changed, and it must be the one in "UNVT_scene" that the message names.
             std::string text = readAll(set + "/tessaro.typ");
             const std::string value = "max=\"250\"";
             text.replace(text.find(value), value.size(), "max=\"256\"");
             writeAll(set + "/tessaro.typ", text);
         },
         "it is damaged (Bad checksum. Network variable type 2 \"UNVT_scene\", line 12: in "
         "<uchar name=\"number\">, max=\"256\" is not a whole number from 0 to 255.)",
         ""},
        {"profile file damaged",
         [](const std::string& set) {
             std::string text = readAll(set + "/tessaro.fpt");
             // Puts a second "<" before the first profile, which no XML parser accepts. The type
             // file is untouched, so its three kinds must stay free of notes.
             text.insert(text.find("<fpt"), "<");
             writeAll(set + "/tessaro.fpt", text);
         },
         "", damaged},
        {"profile file a folder",
         [](const std::string& set) {
             // The file has to be removed first, as a directory cannot be created under a name
             // that a file holds.
             fs::remove(set + "/tessaro.fpt");
             fs::create_directory(set + "/tessaro.fpt");
         },
         "", "it is a folder"},
        {"profile file holds types",
         [](const std::string& set) {
             // The copy is sound XML with the wrong content, so the refusal must come from what
             // the file holds. Without `overwrite_existing` the copy would throw, because the
             // profile file is already there.
             fs::copy_file(set + "/tessaro.typ", set + "/tessaro.fpt",
                           fs::copy_options::overwrite_existing);
         },
         "", "it is not a profile file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copySamples(folder);
        c.spoil(folder + "/tessaro");
        TreeNode root;
        std::string err;
        // A set file that does not read must not fail the catalog: the call succeeds, and the
        // reason appears only as a row under the kinds concerned.
        ASSERT_TRUE(readCatalogSets(folder, &root, &err)) << err;
        // Keeps only the notes and drops the items of kinds that did read. A note under a kind
        // whose file is whole would therefore show up as an extra entry.
        std::vector<std::string> notes;
        for (const std::string& row : rowsOfSet(root, "tessaro")) {
            if (row.find("cannot be read") != std::string::npos) {
                notes.push_back(row);
            }
        }
        // Built in the order of the tree's kinds, because the comparison respects order: the
        // profile note falls between the second and third notes of the type file. Two removed
        // files give four notes, a damaged profile file just one.
        std::vector<std::string> expected;
        for (const char* kind : {"Network Variable Types", "Configuration Property Types"}) {
            if (!c.typeWhy.empty()) {
                expected.push_back(std::string(kind) +
                                   ": tessaro.typ cannot be read: " + c.typeWhy + ".");
            }
        }
        if (!c.profileWhy.empty()) {
            expected.push_back("Functional Profiles: tessaro.fpt cannot be read: " + c.profileWhy +
                               ".");
        }
        if (!c.typeWhy.empty()) {
            expected.push_back("Enumerations: tessaro.typ cannot be read: " + c.typeWhy + ".");
        }
        EXPECT_EQ(notes, expected);
        // `copySamples` needs a clean place for the next case, and some cases leave a link or
        // folder where it would copy a file.
        fs::remove_all(folder);
    }
}

/// What `read` answers when run by a user who may not read files of mode 0: a child process
/// that, run by root (who reads every file), first becomes "nobody".
std::string asUserWithoutRoot(const std::function<std::string()>& read) {
    // The child's memory is separate from the test's, so its answer travels through this pipe.
    int out[2];
    if (::pipe(out) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The group has to change first: once the user is no longer root, the process may not
        // change its group. If either step fails the child exits with 2, so `read` never runs with
        // root's rights.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        // Both exits that follow use `_exit`, which ends the child at once. A normal return would
        // let it carry on with the rest of the test and delete the shared folder in `TearDown`.
        const std::string text = read();
        const ssize_t n = ::write(out[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    // Reads until `read` gives 0, which happens only when no write end is open; that is why the
    // parent closes its own copy first. Waiting for the child before reading could block both
    // sides once the pipe is full.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The failure is returned as text, so it does not match what the test expects and appears in
    // its message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child failed";
    }
    return text;
}

TEST_F(CatalogTreeTest, AFileClosedToTheUserSaysSoOnce) {
    // Was "vesk.cat cannot be read: it cannot be read (Permission denied)."
    const std::string folder = dir_ + "/Types";
    copySamples(folder);
    // `mkdtemp` makes the folder with mode 0700, which would stop "nobody" at the folder itself.
    // Opening it to others leaves the closed file as the only obstacle.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder + "/tessaro/tessaro.typ").c_str(), 0), 0);
    // The lambda runs in the child, so it returns what it found as text and leaves the comparison
    // to the parent.
    const std::string rows = asUserWithoutRoot([&] {
        TreeNode root;
        std::string err;
        if (!readCatalogSets(folder, &root, &err)) {
            return err;
        }
        std::string notes;
        for (const std::string& row : rowsOfSet(root, "tessaro")) {
            if (row.find("cannot be read") != std::string::npos) {
                notes += row + "\n";
            }
        }
        return notes;
    });
    const std::string why =
        "tessaro.typ cannot be read: it is closed to this user "
        "(Permission denied).";
    // The reason stands once in each row, under the three kinds that the type file fills.
    // Functional Profiles has no note, since its file is still readable.
    EXPECT_EQ(rows, "Network Variable Types: " + why + "\nConfiguration Property Types: " + why +
                        "\nEnumerations: " + why + "\n");

    // With the catalog itself closed there is no tree to hang notes on, so the reason must come
    // back as the error of the call.
    ASSERT_EQ(::chmod((folder + "/vesk.cat").c_str(), 0), 0);
    const std::string err = asUserWithoutRoot([&] {
        TreeNode root;
        std::string err;
        // "read" stands for an unexpected success, so that outcome cannot pass for an empty error
        // text.
        return readCatalogSets(folder, &root, &err) ? std::string("read") : err;
    });
    EXPECT_EQ(err,
              "The catalog file vesk.cat cannot be read: it is closed to this user "
              "(Permission denied).");
}

TEST_F(CatalogTreeTest, ANoteStandsForItsKind) {
    // What the host is told of a note's row is its kind's, so no command takes it for an item.
    const std::string folder = dir_ + "/Types";
    copySamples(folder);
    fs::remove(folder + "/tessaro/tessaro.fpt");
    TreeNode root;
    std::string err;
    ASSERT_TRUE(readCatalogSets(folder, &root, &err)) << err;
    // Points into `root`, which must not gain or lose folders or sets while the pointer is in use.
    // `readSetItems` changes only what is below the set.
    TreeNode* set = nullptr;
    for (TreeNode& f : root.children) {
        for (TreeNode& s : f.children) {
            set = s.label == "tessaro" ? &s : set;
        }
    }
    ASSERT_NE(set, nullptr);
    readSetItems(set);
    // Index 2 is Functional Profiles, after the two kinds of types and before Enumerations. `at`
    // throws if the kinds are missing, where `[]` would read past the end.
    const TreeNode& fpts = set->children.at(2);
    ASSERT_EQ(fpts.children.size(), 1u);
    const TreeNode& note = fpts.children[0];
    // The label is left out of these comparisons because it is the one field expected to differ:
    // it holds the note's text.
    EXPECT_EQ(note.itemType, fpts.itemType);
    EXPECT_EQ(note.text1, fpts.text1);
    EXPECT_EQ(note.text2, fpts.text2);
    EXPECT_EQ(note.setPath, fpts.setPath);
    EXPECT_TRUE(note.children.empty());
}

TEST_F(CatalogTreeTest, ASetListedTwiceShowsItsItemsOnce) {
    // Every item of a set whose files the catalog listed twice was shown twice.
    const std::string folder = dir_ + "/Types";
    copySamples(folder);
    std::string text = readAll(folder + "/vesk.cat");
    std::string tessaro;
    // Gathers each whole element that carries this attribute: back to its "<", forward to its ">".
    // With these at 100 and 139 the length is 139 + 1 - 100, or 40, both brackets included.
    // Searching on from `at + 1` finds the next element.
    for (size_t at = text.find("folder=\"4\""); at != std::string::npos;
         at = text.find("folder=\"4\"", at + 1)) {
        const size_t start = text.rfind('<', at);
        tessaro += text.substr(start, text.find('>', at) + 1 - start) + "\n";
    }
    // Inserted only after the search is over, so the copies are not found and copied again.
    // Placing them before the end tag keeps the catalog well-formed.
    text.insert(text.find("</catalog>"), tessaro);
    writeAll(folder + "/vesk.cat", text);
    TreeNode twice;
    std::string err;
    ASSERT_TRUE(readCatalogSets(folder, &twice, &err)) << err;
    TreeNode once;
    // The untouched samples give the rows to compare with, so the test need not spell them out.
    ASSERT_TRUE(readCatalogSets(MIRABUS_SAMPLES_DIR "/Types", &once, &err)) << err;
    EXPECT_EQ(rowsOfSet(twice, "tessaro"), rowsOfSet(once, "tessaro"));
    // Equal lists could both be empty, so the number is checked too. This is also the second
    // reading of the same set in `twice`, which must not add to its rows.
    EXPECT_EQ(rowsOfSet(twice, "tessaro").size(), 10u);
}

TEST_F(CatalogTreeTest, TwoSetsOfOneProgramIdAndScopeInAFolderAreBothShown) {
    // A second set left with the first one's program ID and scope was merged into it: one set
    // under the second one's name, with the items of both.
    const std::string folder = dir_ + "/one";
    fs::create_directories(folder);
    // Both calls write the same program ID and scope into the same folder, so the file name is all
    // that separates the two sets.
    writeSet(folder, "first", "nvoFirst");
    writeSet(folder, "second", "nvoSecond");
    std::ofstream(dir_ + "/vesk.cat")
        << "<catalog version=\"1.0\"><folder path=\"one\"/></catalog>";
    std::string err;
    ASSERT_TRUE(createCatalog(dir_, &err)) << err;
    TreeNode root;
    ASSERT_TRUE(readCatalogSets(dir_, &root, &err)) << err;
    ASSERT_EQ(root.children.size(), 1u);
    std::vector<std::string> sets;
    for (const TreeNode& set : root.children[0].children) {
        sets.push_back(set.setPath);
    }
    // Sorted because the order of the two sets in the folder is not what is tested.
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (std::vector<std::string>{folder + "/first", folder + "/second"}));
    // Two rows alone would not prove the sets separate: the first must also hold its own items and
    // none called "nvoSecond".
    EXPECT_EQ(rowsOfSet(root, "first"),
              (std::vector<std::string>{
                  "Network Variable Types: nvoFirst", "Configuration Property Types: nvoFirst",
                  "Functional Profiles: nvoFirst", "Enumerations: nvoFirst"}));
}

}  // namespace
}  // namespace plentor
