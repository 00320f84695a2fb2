// The naming rules of script modules: sub-packages, class names, identifiers, reserved words.
#include "quirram/model/serpa/naming.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/base/format.h"

namespace serpa {

namespace {

// Python 3's keywords and soft keywords, then the built-in names that a generated class or
// member must not hide. Sorted for the binary search.
constexpr std::string_view kReserved[] = {
    "False",       "None",         "True",       "abs",        "all",      "and",        "any",
    "as",          "ascii",        "assert",     "async",      "await",    "bin",        "bool",
    "break",       "bytearray",    "bytes",      "callable",   "case",     "chr",        "class",
    "classmethod", "compile",      "complex",    "continue",   "def",      "del",        "delattr",
    "dict",        "dir",          "divmod",     "elif",       "else",     "enumerate",  "eval",
    "except",      "exec",         "filter",     "finally",    "float",    "for",        "format",
    "from",        "frozenset",    "getattr",    "global",     "globals",  "hasattr",    "hash",
    "help",        "hex",          "id",         "if",         "import",   "in",         "input",
    "int",         "is",           "isinstance", "issubclass", "iter",     "lambda",     "len",
    "list",        "locals",       "map",        "match",      "max",      "memoryview", "min",
    "next",        "nonlocal",     "not",        "object",     "oct",      "open",       "or",
    "ord",         "pass",         "pow",        "print",      "property", "raise",      "range",
    "repr",        "return",       "reversed",   "round",      "set",      "setattr",    "slice",
    "sorted",      "staticmethod", "str",        "sum",        "super",    "try",        "tuple",
    "type",        "vars",         "while",      "with",       "yield",    "zip",
};

// Runs at compile time for the static_assert. The comparison is strict, so a word entered twice
// fails the build just as a misplaced one does. std::binary_search in isReservedWord gives
// meaningful answers only on a sorted range.
constexpr bool sorted() {
    for (size_t i = 1; i < std::size(kReserved); ++i) {
        if (!(kReserved[i - 1] < kReserved[i])) {
            return false;
        }
    }
    return true;
}
static_assert(sorted(), "reserved words must stay sorted");

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII letters, digits and "_": a Latin-1 letter would need the module's coding in the
// file system's names too.
void mendCharacters(std::string& name) {
    for (char& c : name) {
        // Works byte by byte, so the length stays the same: "my type-2" becomes "my_type_2", and
        // the single byte 0xe9 becomes one "_".
        if (!isLetter(c) && !isDigit(c) && c != '_') {
            c = '_';
        }
    }
}

bool contains(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view name, std::string_view prefix) {
    // substr clamps the count to the name's length, so a name shorter than the prefix compares
    // unequal instead of throwing.
    return name.substr(0, prefix.size()) == prefix;
}

// Numbers nameless items while no run is alive on the calling thread. Threads share it, hence the
// atomic; it is never set back to zero.
std::atomic<unsigned> gProcessItemNumber{0};
// The innermost living run of this thread, or null. Runs on different threads do not see each
// other.
thread_local CGeneratorRun* tCurrentRun = nullptr;

unsigned nextItemNumber() {
    CGeneratorRun* run = CGeneratorRun::Current();
    return run != nullptr ? run->NextItemNumber() : gProcessItemNumber++;
}

}  // namespace

bool isReservedWord(std::string_view name) {
    return std::binary_search(std::begin(kReserved), std::end(kReserved), name);
}

// The marks may stand anywhere in the name and are case-sensitive. The order of the tests decides
// when several occur: "UFPT_SNVT" goes to "datapoints" because the first test already matches.
std::string subPackageWord(std::string_view name) {
    if (contains(name, "SNVT") || contains(name, "UNVT")) {
        return "datapoints";
    }
    if (contains(name, "SCPT") || contains(name, "UCPT")) {
        return "properties";
    }
    if (contains(name, "SFPT") || contains(name, "UFPT")) {
        return "profiles";
    }
    return "enumerations";
}

// Cuts a type prefix, mends the characters, settles the start of the name and then steps round
// taken names. Only the first branch also drops a "_" after the prefix: "SNVT_obj_status" gives
// "obj_status", while "SCPT_x" keeps its "_".
std::string classNameForm(std::string_view name) {
    if (startsWith(name, "SNVT") || startsWith(name, "UNVT")) {
        name.remove_prefix(4);
        if (startsWith(name, "_")) {
            name.remove_prefix(1);
        }
    } else if (startsWith(name, "SCPT") || startsWith(name, "UCPT") || startsWith(name, "SFPT") ||
               startsWith(name, "UFPT")) {
        name.remove_prefix(4);
    }
    std::string text(name);
    mendCharacters(text);
    if (text.empty() || (!isLetter(text[0]) && text[0] != '_')) {
        // Before a digit the "_" dropped with the prefix comes back, or a new one goes in front:
        // the same text either way.
        text.insert(0, "_");
    }
    // Python mangles names that begin with two underscores inside a class body, so a run of them
    // shrinks to one: "../../etc/passwd" is mended to "______etc_passwd" and ends as
    // "_etc_passwd".
    while (startsWith(text, "__")) {
        text.erase(0, 1);
    }
    // Must come last, since the steps above can produce a reserved word, as "UNVT_await" does. One
    // "_" is enough: no listed word ends in "_", and a package name ends in a digit.
    if (isReservedWord(text) || isModuleLevelName(text)) {
        text += '_';
    }
    return text;
}

bool isModuleLevelName(std::string_view name) {
    if (name == "talvo" || name == "standard" || name == "userdefined") {
        return true;
    }
    constexpr size_t kDigits = 16;
    // The shortest match has 19 characters: "P", 16 digits, "_" and one digit. The length is
    // tested first, which keeps the indexing and the iterator ranges below within the name.
    if (name.size() < kDigits + 3 || name[0] != 'P' || name[kDigits + 1] != '_') {
        return false;
    }
    auto lowerHex = [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
    return std::all_of(name.begin() + 1, name.begin() + 1 + kDigits, lowerHex) &&
           std::all_of(name.begin() + kDigits + 2, name.end(), isDigit);
}

// The suffix goes on the name asked for, not on the last attempt: "a_b" asked for three times
// gives "a_b", "a_b_2" and "a_b_3". The result is recorded in the caller's set, so that set must
// live as long as the names have to differ.
std::string uniqueName(const std::string& name, std::set<std::string>& used) {
    std::string unique = name;
    for (unsigned i = 2; used.count(unique) != 0; ++i) {
        unique = platform::base::format("%s_%u", name, i);
    }
    used.insert(unique);
    return unique;
}

std::string identifierForm(std::string_view name) {
    // Only the last bracket is cut off: "a[1][2]" becomes "a[1]" and then "a_1_". A name that is
    // all bracket, such as "[7]", becomes empty and gets a number below.
    size_t bracket = name.rfind('[');
    if (bracket != std::string_view::npos) {
        name = name.substr(0, bracket);
    }
    std::string text(name);
    mendCharacters(text);
    if (text.empty()) {
        return platform::base::format("item_%u", nextItemNumber());
    }
    // A digit takes both steps: "3phase" becomes "_3phase" and then "m_3phase". The result
    // therefore never starts with "_".
    if (isDigit(text[0])) {
        text.insert(0, "_");
    }
    if (text[0] == '_') {
        text.insert(0, "m");
    }
    if (isReservedWord(text)) {
        text += '_';
    }
    return text;
}

// Runs nest like a stack: each remembers the one it covers, and the destructor brings that one
// back. They must end in reverse order on the thread that made them.
CGeneratorRun::CGeneratorRun() : previous_(tCurrentRun) {
    tCurrentRun = this;
}

CGeneratorRun::~CGeneratorRun() {
    tCurrentRun = previous_;
}

// Returns an empty string when the claim holds, otherwise the present owner. emplace leaves an
// existing entry alone, so the first owner keeps the path and may claim it again.
std::string CGeneratorRun::ClaimModule(const std::string& path, const std::string& owner) {
    auto [it, added] = modules_.emplace(path, owner);
    return added || it->second == owner ? std::string() : it->second;
}

CGeneratorRun* CGeneratorRun::Current() {
    return tCurrentRun;
}

}  // namespace serpa
