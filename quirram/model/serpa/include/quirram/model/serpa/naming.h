// The naming rules of script modules: sub-packages, class names, identifiers, reserved words.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace serpa {

/// "datapoints" when the name holds "SNVT" or "UNVT", else "properties" for "SCPT" or "UCPT",
/// else "profiles" for "SFPT" or "UFPT", else "enumerations".
std::string subPackageWord(std::string_view name);

/// The class (and module file) name of an item: the prefix SNVT or UNVT is dropped with one "_"
/// after it, SCPT, UCPT, SFPT or UFPT without; every character that Python does not allow in a
/// name becomes "_"; a rest that does not begin with a letter or "_" gets the dropped "_" back or a
/// new one; a leading "__" loses its first character; a reserved word, or a name that a module
/// binds itself (isModuleLevelName), gets "_" appended. The answer is always a valid Python
/// identifier and never empty, so it holds no "/", "\" or "..".
std::string classNameForm(std::string_view name);

/// True for the names that a generated module binds at its top besides its class, which the
/// class must not take from it: "talvo" (the root of every import), the scope words "standard"
/// and "userdefined" (the set's definition object) and the packages of user sets ("P", 16
/// lower-case hex digits, "_" and the scope).
bool isModuleLevelName(std::string_view name);

/// `name` when `used` does not hold it yet, else the first of "<name>_2", "<name>_3", ... that
/// it does not hold; the answer is added to `used`.
std::string uniqueName(const std::string& name, std::set<std::string>& used);

/// The identifier of a member or item: cut before its last "["; characters Python does not allow
/// in a name become "_"; an empty name becomes "item_%u" with the next number of the current
/// generator run; a leading digit gets "_" in front and a leading "_" gets "m" in front; a reserved
/// word gets "_" appended. The answer is always a valid Python identifier.
std::string identifierForm(std::string_view name);

/// True for the Python keywords (with the soft keywords match and case) and the built-in names that
/// generated names must not take; compared case-sensitively.
bool isReservedWord(std::string_view name);

/// One run of the generator on this thread. While it lives, the empty names of identifierForm
/// count item_0, item_1, ... from 0, so a run's output does not depend on what ran before in
/// the process. Runs nest: the inner one counts alone and the outer one resumes after it. Without
/// a run the numbers come from one counter for the life of the process.
class CGeneratorRun {
public:
    CGeneratorRun();
    ~CGeneratorRun();
    CGeneratorRun(const CGeneratorRun&) = delete;
    CGeneratorRun& operator=(const CGeneratorRun&) = delete;

    /// The number for the next empty name.
    unsigned NextItemNumber() { return next_++; }

    /// Takes the module file at `path` for `owner` (an item and its set): empty when the path
    /// was free or is already the owner's, else the owner that took it first, whose module a
    /// second write would replace. Item names that the naming rules make equal (or two sets
    /// of one package) meet here.
    std::string ClaimModule(const std::string& path, const std::string& owner);

    /// The run of this thread, or null.
    static CGeneratorRun* Current();

private:
    unsigned next_ = 0;
    std::map<std::string, std::string> modules_;
    CGeneratorRun* previous_;
};

}  // namespace serpa
