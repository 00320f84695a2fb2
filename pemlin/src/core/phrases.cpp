// The element paths of the profile section "XPathPhrases".
#include "pemlin/phrases.h"

#include <utility>

#include "pemlin/profile.h"

namespace pemlin {

// Reads the element paths from the profile, with the present value of each as its default, and
// turns the printf-style phrase that finds a hint into an XPath query on the variable $id.
void CXPathPhrases::Load(const CProfile& profile) {
    std::pair<const char*, std::string*> entries[] = {
        {"Document", &Document},
        {"Control", &Control},
        {"Hints", &Hints},
        {"Hint", &Hint},
        {"ID", &ID},
        {"Nvt", &Nvt},
        {"Cpt", &Cpt},
        {"Fpt", &Fpt},
        {"Enumt", &Enumt},
        {"AggregateMember", &AggregateMember},
        {"AggregateMemberName", &AggregateMemberName},
        {"FptNv", &FptNv},
        {"FptCp", &FptCp},
        {"EnumMember", &EnumMember},
        {"Generator", &Generator},
        {"Timestamp", &Timestamp},
        {"Lastuser", &Lastuser},
        {"SetHintPhrase", &SetHintPhrase},
        {"SetTitle", &SetTitle},
    };
    for (auto& [name, value] : entries) {
        *value = profile.GetString("XPathPhrases", name, *value);
    }
}

std::string hintQueryFromPhrase(const std::string& phrase) {
    const auto at = phrase.find("%s");
    // A quote must stand on both sides of "%s", so a phrase that begins or ends with it gives no
    // query.
    if (at == std::string::npos || at == 0 || at + 2 >= phrase.size()) {
        return {};
    }
    // Any other '%' would be a conversion of a printf format: refuse it.
    for (size_t i = 0; i < phrase.size(); ++i) {
        if (phrase[i] == '%' && i != at) {
            return {};
        }
    }
    const char open = phrase[at - 1];
    if ((open != '\'' && open != '"') || phrase[at + 2] != open) {
        return {};
    }
    // The quotes go along with "%s": "//h[@id='%s']" becomes "//h[@id=$id]", and an id that holds
    // a quote stays plain data.
    return phrase.substr(0, at - 1) + "$id" + phrase.substr(at + 3);
}

std::string CXPathPhrases::HintByIdQuery() const {
    std::string query = hintQueryFromPhrase(SetHintPhrase);
    // A phrase that gives no query is replaced by the one a fresh object holds.
    return query.empty() ? hintQueryFromPhrase(CXPathPhrases().SetHintPhrase) : query;
}

}  // namespace pemlin
