// Script modules: the segment list, the package support modules and the write conditions.
#include "quirram/model/serpa/file.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/base/atomic_file.h"
#include "platform/base/case.h"
#include "platform/base/file_system.h"
#include "platform/base/latin1.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/serpa/script_set.h"

namespace serpa {

namespace {

std::string join(const std::string& folder, const std::string& name) {
    // An empty folder adds no slash, which would turn a relative path into an absolute one.
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// With one kind of separator, IsStandardPackage can compare the folder as plain text and join
// needs to look for "/" only.
std::string slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void appendError(std::string* err, const std::string& text) {
    if (err != nullptr) {
        err->append(text);
    }
}

bool createFolder(platform::base::FileSystem& files, const std::string& path, std::string* err) {
    if (platform::base::makeFolders(files, path, 0777)) {
        return true;
    }
    appendError(err, platform::base::format("Cannot create the folder %s: %s", path,
                                            GetSystemErrorText(errno)));
    return false;
}

// "%d-%b-%Y %H:%M" in the C locale, whatever the process locale says.
std::string stamp(std::chrono::system_clock::time_point when) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's struct, so threads that write modules at once share no
    // buffer. tm_mon runs from 0 to 11 and indexes the table directly; tm_year counts from 1900.
    localtime_r(&t, &local);
    return platform::base::format("%02d-%s-%04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                                  local.tm_year + 1900, local.tm_hour, local.tm_min);
}

int64_t seconds(std::chrono::system_clock::time_point when) {
    // Rounds down, also before the epoch, to match floorDiv, which turns a file time into seconds.
    // Both sides of the age in Write are thus cut the same way.
    return std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
}

// C++ division cuts toward zero, so the quotient is lowered by one when there is a remainder and
// the signs differ: -1 / 1000000000 gives 0 with remainder -1, hence -1. The divisor must not be
// 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

CFile::CFile(std::string rootFolder, std::string packageFolder, std::string moduleName)
    : rootFolder_(std::move(rootFolder)),
      packageFolder_(slashes(std::move(packageFolder))),
      moduleName_(std::move(moduleName)) {}

CFile::CFile(Support, std::string rootFolder, std::string packageFolder, std::string moduleName,
             const WriteEnvironment& environment)
    : CFile(std::move(rootFolder), std::move(packageFolder), std::move(moduleName)) {
    // Makes Prepare stop after the folder and the path. Without it, each support module would
    // write support modules of its own, without end.
    support_ = true;
    environment_ = environment;
}

CFile::CSegment* CFile::AddSegmentFront(bool unique) {
    // The list holds owning pointers, so an insertion moves those and not the segments. Pointers
    // handed out earlier stay valid.
    segments_.insert(segments_.begin(), std::make_unique<CSegment>(0, unique));
    return segments_.front().get();
}

CFile::CSegment* CFile::AddSegmentBack(bool unique) {
    segments_.push_back(std::make_unique<CSegment>(0, unique));
    return segments_.back().get();
}

CFile::CSegment* CFile::OpenSegmentAt(CSegment* at, int change, bool unique) {
    auto it = std::find_if(segments_.begin(), segments_.end(),
                           [at](const std::unique_ptr<CSegment>& s) { return s.get() == at; });
    auto segment = at != nullptr ? std::make_unique<CSegment>(*at, change, unique)
                                 : std::make_unique<CSegment>(change, unique);
    // A segment of another file, or null, is not found. The new segment then goes to the front,
    // though a non-null one has already given up its lines.
    if (it == segments_.end()) {
        it = segments_.begin();
    }
    // Going before `at` keeps the order of the text: the lines taken over come first, then what
    // others still print through their pointer to `at`.
    return segments_.insert(it, std::move(segment))->get();
}

CFile::CSegment* CFile::PlaceSegmentAfter(CSegment* after, int change, bool unique) {
    auto it =
        std::find_if(segments_.begin(), segments_.end(),
                     [after](const std::unique_ptr<CSegment>& s) { return s.get() == after; });
    // The indent is read from `after` even when it belongs to another file; only the position
    // falls back to the end.
    int indent = after != nullptr ? after->GetIndent() + change : change;
    auto segment = std::make_unique<CSegment>(indent, unique);
    // Must be tested before it + 1 is formed, as nothing may be addressed past end().
    if (it == segments_.end()) {
        segments_.push_back(std::move(segment));
        return segments_.back().get();
    }
    return segments_.insert(it + 1, std::move(segment))->get();
}

bool CFile::IsStandardPackage() const {
    // Compares the whole folder name, so a sub-package such as "talvo/resources/datapoints" does
    // not count as the standard package.
    return platform::base::equalsNoCase(packageFolder_, "talvo/resources");
}

std::chrono::system_clock::time_point CFile::Now() const {
    return environment_.now ? environment_.now() : std::chrono::system_clock::now();
}

platform::base::FileSystem& CFile::Files() const {
    // Looked up at each use, so an environment set after construction still takes effect.
    return environment_.files != nullptr ? *environment_.files : platform::base::realFileSystem();
}

bool CFile::WritePackageInit(const IScriptSet& set, const std::string& packageFolder,
                             std::string* err) {
    // Shares the clock and file system of this file but not its age limit: the new object starts
    // with the default of 60 seconds.
    CFile init(Support{}, rootFolder_, packageFolder, "__init__", environment_);
    CSegment* doc = init.AddSegmentFront(false);
    // The display text holds the set's path, a name of the file system.
    doc->Print(0, "\"\"\"Resources originally defined in '%s'.\"\"\"",
               escapeDocstring(platform::base::fileNameToText(set.GetScriptIdentity().GetText())));
    doc->AddEmptyLines(1);
    // Prepare calls this for the package and again for the sub-package. Only the package's own
    // folder can pass the second test, so the sub-package gets no __all__.
    if (set.GetScriptIdentity().GetScope() == 0 && init.IsStandardPackage()) {
        CSegment* all = init.AddSegmentBack(false);
        all->AddEmptyLines(1);
        all->Print(0, "__all__ = [");
        all->Print(+1, "'base'");
        all->Print(-1, "]");
    }
    // Many item modules share one package file. The age condition spares rewriting it for each of
    // them, and an existing file that cannot be opened for writing counts as success here.
    return init.Write(set, err, kWriteIfOld);
}

bool CFile::WriteDefinitionObject(const IScriptSet& set, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    // The scope word names both the module file and the object bound inside it, so the two stay
    // equal.
    std::string word = id.GetScopeText();
    CFile definition(Support{}, rootFolder_, packageFolder_, word, environment_);
    CSegment* doc = definition.AddSegmentFront(false);
    doc->Print(0,
               "\"\"\"%s - a re-usable DRF definition object. DRF definition objects are used to "
               "document the source of a Talvoresource derived from a device resource file "
               "(DRF).\"\"\"",
               word);
    doc->AddEmptyLines(1);
    CSegment* imports = definition.AddSegmentBack(false);
    imports->AddEmptyLines(1);
    imports->Print(0, "import talvo.resources.base");
    CSegment* object = definition.AddSegmentBack(false);
    object->AddEmptyLines(1);
    object->Print(0, "%s = talvo.resources.base.Drf(", word);
    // The change of indent lasts, so the arguments below print with 0 and the closing parenthesis
    // takes it back with -1.
    object->Print(+1, "program_id='%s',", id.GetProgramIdText());
    object->Print(0, "scope=%u,", id.GetScope());
    object->Print(
        0, "name='%s',",
        escapeStringLiteral(platform::base::fileNameToText(id.GetFileName(false, true, false))));
    object->Print(0, "version=(%u, %u),", set.GetTypeFileMajorVersion(),
                  set.GetTypeFileMinorVersion());
    // This value stands between triple quotes and so needs the docstring escaping, whereas the
    // name above stands between apostrophes and uses the other one. Swapping them would leave the
    // closing quotes unprotected.
    object->Print(0, "doc=\"\"\"%s\"\"\"",
                  escapeDocstring(set.GetTypeFileDescription() + "  " + set.GetTypeFileCreator()));
    object->Print(-1, ")");
    return definition.Write(set, err, kWriteIfOld);
}

// Runs at the start of every Write. For an item module it works from the outside in: package
// folder, package support modules, sub-package folder with its own __init__, and last the path.
// The first failure ends it, and what was written before stays on disk.
bool CFile::Prepare(const IScriptSet& set, std::string* err) {
    platform::base::FileSystem& files = Files();
    std::string package = join(rootFolder_, packageFolder_);
    if (!createFolder(files, package, err)) {
        return false;
    }
    // A support module lies directly in its package folder and keeps its name as given, without
    // the class-name form.
    if (support_) {
        path_ = join(package, moduleName_ + ".py");
        return true;
    }
    if (!WritePackageInit(set, packageFolder_, err) || !WriteDefinitionObject(set, err)) {
        return false;
    }
    std::string word = subPackageWord(moduleName_);
    if (!createFolder(files, join(package, word), err) ||
        !WritePackageInit(set, packageFolder_ + "/" + word, err)) {
        return false;
    }
    path_ = GetItemModulePath();
    return true;
}

std::string CFile::GetItemModulePath() const {
    // The class-name form is an identifier, so the module stays inside its sub-package.
    return join(join(join(rootFolder_, packageFolder_), subPackageWord(moduleName_)),
                classNameForm(moduleName_) + ".py");
}

void CFile::AddHeader() {
    // Every text of a module is the model's 8-bit text, paths included: bytes above 0x7F are
    // Latin-1, which reads every byte.
    bool high = false;
    // Scans the segments before the header joins them. The header's own text is plain ASCII and
    // cannot change the result.
    for (const auto& segment : segments_) {
        for (const std::string& line : segment->GetLines()) {
            high = high || std::any_of(line.begin(), line.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x80;
                   });
        }
    }
    CSegment* header = AddSegmentFront(false);
    // This blank line takes the first line of the module, so a coding line lands on the second.
    // One more line before it and Python would ignore the declaration.
    header->AddEmptyLines(1);
    if (high) {
        // The declaration must stand on the first or second line.
        header->AddLine("# -*- coding: latin-1 -*-");
    }
    header->Print(0,
                  "# Talvo resources contained in this file are generated by an automated database "
                  "to source code conversion process. Grammar and punctuation within the embedded "
                  "documentation may not be correct, as this data is gathered and combined from "
                  "several sources.");
    header->Print(0,
                  "# Names of resources and fields or members defined within a resource are "
                  "derived from the same sources. Names, capitalization and aspects of source code "
                  "formatting may fail to comply with PEP-8 and PEP-257 recommendations due to the "
                  "automated generation of these Talvo definitions.");
    // Takes the time from Now(), so a replaced clock gives a repeatable text.
    header->Print(0, "# Generated at %s", stamp(Now()));
    header->AddEmptyLines(1);
}

std::string CFile::GetText() const {
    std::string text;
    for (const auto& segment : segments_) {
        segment->Write(text);
    }
    return text;
}

bool CFile::Write(const IScriptSet& set, std::string* err, int condition) {
    // Comes before any look at the condition because path_ is known only afterwards. Support
    // modules are therefore brought up to date even when the item module itself is then left as it
    // is.
    if (!Prepare(set, err)) {
        return false;
    }
    if (condition != kWriteIfMissing && condition != kWriteAlways && condition != kWriteIfOld) {
        appendError(err, platform::base::format("\nUnknown WriteCondition %d.\n", condition));
        return false;
    }
    platform::base::FileSystem& files = Files();
    platform::base::FileStatus status;
    // Any failure of stat counts as a missing file, and the code goes on to the write.
    bool exists = files.stat(path_, &status) == 0;
    if (exists && condition == kWriteIfMissing) {
        return true;
    }
    if (exists) {
        // A folder or FIFO in the module's place is no module left alone: the package would
        // lack it. Opening a FIFO to write would wait for a reader.
        if (!S_ISREG(status.mode)) {
            appendError(err, platform::base::format(
                                 "Cannot write %s: %s", path_,
                                 S_ISDIR(status.mode) ? "Is a directory." : "Not a regular file."));
            return false;
        }
        // A module we may not write is never replaced behind its owner's back.
        int fd = files.open(path_, O_WRONLY | O_NONBLOCK, 0);
        // Only condition 2 takes a refusal as a reason to skip. Under kWriteAlways the caller
        // asked for a new module and must learn that there is none.
        if (fd < 0) {
            if (condition == kWriteIfOld) {
                return true;
            }
            appendError(err, platform::base::format("Cannot write %s: %s", path_,
                                                    GetSystemErrorText(errno)));
            return false;
        }
        // The descriptor served only to test write access; opened without O_TRUNC, it left the
        // content intact. The test is needed because a rename over the file asks for rights on the
        // folder, not on the file.
        files.close(fd);
        if (condition == kWriteIfOld) {
            // A file changed at 100.9 s and checked at 160.2 s has age 160 - 100 = 60 and is kept
            // under the default limit; at 161 s it is written again. A file time in the future
            // gives a negative age and also keeps the file.
            int64_t age = seconds(Now()) - floorDiv(status.mtimeNs, 1000000000);
            if (age <= ageLimit_) {
                return true;
            }
        }
    }
    // Added only once the write is certain, and after all segments are filled, since the coding
    // line depends on their bytes.
    AddHeader();
    std::string message;
    // Generated modules can be written again: no flush to disk per module.
    if (!platform::base::writeFileAtomic(path_, GetText(), platform::base::LineEnds::AsIs, &message,
                                         &files, 0666, platform::base::Flush::Deferred)) {
        // The reason is gathered in a local string because the caller may have passed no `err`.
        appendError(err, message);
        return false;
    }
    return true;
}

}  // namespace serpa
