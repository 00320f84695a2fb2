// The element paths through which the editor reads report files and usage hints.
#pragma once

#include <string>

namespace pemlin {

class CProfile;

/// The phrases of the profile section "XPathPhrases", each with its default.
struct CXPathPhrases {
    std::string Document = "usage";
    std::string Control = "/usage/control";
    std::string Hints = "/usage/hints";
    std::string Hint = "/usage/hints/hint[@id]";
    std::string ID = "id";
    std::string Nvt = "/vesk/items/nvt";
    std::string Cpt = "/vesk/items/cpt";
    std::string Fpt = "/vesk/items/fpt";
    std::string Enumt = "/vesk/items/enumt";
    std::string AggregateMember = "aggregate/members/member";
    std::string AggregateMemberName = "p-name";
    std::string FptNv = "f-nvs/f-nv";
    std::string FptCp = "f-cps/f-cp";
    std::string EnumMember = "members/e-member";
    std::string Generator = "editor";
    std::string Timestamp = "last-modified";
    std::string Lastuser = "last-user";
    /// A query with one quoted "%s" for a hint id, e.g. "/usage/hints/hint[@id='%s']".
    std::string SetHintPhrase = "/usage/hints/hint[@id='%s']";
    std::string SetTitle = "/usage/control/title";

    /// Reads every phrase from the profile; a missing value keeps its default.
    void Load(const CProfile& profile);

    /// SetHintPhrase as an XPath query that takes the id from the variable "$id", so that no
    /// id can change the query. The placeholder must stand once, alone inside quotes; any other
    /// phrase is replaced by the default's query.
    std::string HintByIdQuery() const;
};

/// The query of a phrase like SetHintPhrase with its quoted "%s" turned into "$id"; empty when
/// the phrase has not exactly one "%s" in matching quotes or holds another '%' conversion.
std::string hintQueryFromPhrase(const std::string& phrase);

}  // namespace pemlin
