// A language string of a resource file, fetched through the access library's string service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CId;

namespace xml {
class CElement;
}

namespace drf {

/// One language string, named by (scope, index) for the program ID of an identity. Every
/// object counts as a user of the process-wide string service: the first one starts it, the
/// last one stops it. The service runs on the catalog folder and with the languages set by
/// SetServiceFolder and SetLanguages (by default the types folder and English-US). Lookups
/// never fail a caller: a missing string is an empty text, a failing lookup also a level-1
/// warning to the running report.
class CRscString {
public:
    /// The key of English-US, the language used when none is chosen.
    static constexpr uint32_t kEnglishUs = 0x656E7500;

    /// Scope 0, index 0, text ">>unassigned<<".
    CRscString();
    /// Sets both numbers and fetches the text for the identity's program ID at once.
    CRscString(uint32_t scope, uint32_t index, const CId& identity);
    /// Sets both numbers and the text "^scope:index" without fetching.
    CRscString(uint32_t scope, uint32_t index);
    /// Copies numbers and text; a copy is one more user of the service.
    CRscString(const CRscString& other);
    /// Takes numbers, text and the other's use of the service; the other is left empty and no
    /// longer a user until it is assigned to.
    CRscString(CRscString&& other) noexcept;
    /// Copies numbers and text.
    CRscString& operator=(const CRscString& other);
    /// Takes numbers and text; this object is a user afterwards.
    CRscString& operator=(CRscString&& other);
    /// One user less; the last one stops the service.
    ~CRscString();

    /// Fetches the text for the identity's program ID; index 0 gives the empty text.
    void Fetch(const CId& identity);
    /// Sets both numbers, then Fetch.
    void Set(uint32_t scope, uint32_t index, const CId& identity);

    uint32_t GetScope() const { return scope_; }
    uint32_t GetIndex() const { return index_; }
    /// The text; empty when the index is 0.
    std::string GetText() const;
    /// "scope-index", the string's key in a report's string table.
    std::string GetKey() const;

    /// Appends to `parent` the element `name` with the attribute "id" = the key, and to
    /// `strings` the element "string" holding the text under the same id unless `strings` has
    /// that key already (so each string stands once per report file). Writes nothing when the
    /// index is 0 or the text is empty.
    void WriteElement(const std::string& name, xml::CElement& parent, xml::CElement& strings) const;

    /// Appends a language key to the service's list and restarts a running service. Answers
    /// whether the service runs.
    static bool AddLanguage(uint32_t key);
    /// Makes `keys` (when not empty) the service's language list, first key first, and
    /// restarts a running service. Answers whether the service runs or none is needed yet.
    static bool SetLanguages(const std::vector<uint32_t>& keys);
    /// Makes the service run on the catalog of `folder` (empty: the types folder of the
    /// platform settings) and restarts a running service. Answers as SetLanguages.
    static bool SetServiceFolder(const std::string& folder);
    /// Whether a service is held now.
    static bool IsServiceRunning();

    /// The code-page spelling of a library text: the characters that the report cannot show
    /// spelled out ("degC" for the degree sign and C), every other byte of 0x80 or above
    /// removed, and a full stop behind a text of several words without final punctuation.
    static std::string Spell(const std::string& text);

private:
    /// Spell into `out`, which keeps its buffer.
    static void SpellInto(std::string_view text, std::string& out);
    /// Makes this object a user of the service when it is not one.
    void Use();

    uint32_t scope_ = 0;
    uint32_t index_ = 0;
    std::string text_;
    // Whether this object counts as a user; only a moved-from one does not.
    bool user_ = false;
};

}  // namespace drf
