// A functional profile of a resource file set, with its network variable and configuration
// property members.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/files/rsc_string.h"
#include "quirram/model/items/number_table.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/types/byte_array.h"

class CFormatter;

namespace serpa {
class CFile;
class CGeneratorContext;
}  // namespace serpa

namespace xml {
class CElement;
}

namespace drf {

class CCatalog;
class CCpt;
class CCrossReference;
class CFptFile;
class CNvt;
class IItemSet;
class ILinkResolver;

/// One functional profile: key, inheritance, principal member and its members. Resolution
/// finds the standard profile it inherits from and the types of its members (borrowed: they
/// live in their sets).
class CFpt : public CReportable {
public:
    /// What both kinds of member share.
    class CFpMember {
    public:
        CFpMember() = default;
        CFpMember(const CFpMember&) = default;
        CFpMember& operator=(const CFpMember&) = default;
        CFpMember(CFpMember&&) = default;
        CFpMember& operator=(CFpMember&&) = default;
        virtual ~CFpMember() = default;

        /// Adds name and index, "member", "mandatory", the name and comment strings and the
        /// type's "ref" (the placeholder without address while there is no resolved type) to
        /// `element`. Always true.
        virtual bool WriteXmlCommon(const IItemSet& set, xml::CElement& element,
                                    xml::CElement& strings, std::string* err, xml::CElement** out,
                                    CFormatter* formatter) const;

        uint32_t GetIndex() const { return index_; }
        const std::string& GetName() const { return name_; }
        bool IsMandatory() const { return mandatory_; }
        uint32_t GetMemberNumber() const { return memberNumber_; }
        uint32_t GetTypeIndex() const { return typeIndex_; }
        uint32_t GetTypeScope() const { return typeScope_; }
        const CLink& GetTypeLink() const { return typeLink_; }
        const CRscString& GetNameString() const { return nameString_; }
        const CRscString& GetCommentString() const { return commentString_; }

    protected:
        /// Takes what the common member call answered.
        struct Common {
            char name[64] = {};
            int32_t mandatory = 0;
            uint8_t nameScope = 0;
            uint32_t nameIndex = 0;
            uint8_t commentScope = 0;
            uint32_t commentIndex = 0;
            uint8_t typeScope = 0;
            uint16_t typeIndex = 0;
            uint16_t number = 0;
        };
        void Keep(uint32_t index, const Common& common, const CFptFile& file);
        /// The values' format and formatter: the type's own format in the formatter of the set
        /// that holds the type, when there is one; for a `property` whose type inherits, no format.
        const char* ValueFormat(IItemSet& set, CFormatter*& formatter, bool property) const;
        /// Resolves the member's type as a reference of `kind`: the type link on success; a
        /// failure is the catalog's to log. The referee, or null.
        CReportable* ResolveType(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                 CCrossReference& crossReference, uint32_t kind);
        /// The doc, name, profile, number lines of the member's script.
        void WriteScriptHead(serpa::CFile::CSegment& body, const std::string& name) const;
        /// Imports the module of the member's type and gives its class; the placeholder class
        /// (and false) while the member has no resolved type or its referee has no class.
        bool ScriptType(serpa::CFile::CSegment& imports, bool refereeHasClass,
                        std::string& type) const;

        uint32_t index_ = 0;
        std::string name_ = "*";
        bool mandatory_ = false;
        uint32_t memberNumber_ = 0;
        CRscString nameString_;
        CRscString commentString_;
        uint32_t typeIndex_ = 0;
        uint32_t typeScope_ = 0;
        CLink typeLink_;
        std::string placeholder_ = "xxx";
    };

    class CCpMember;

    /// A network variable member: limits, direction, polling, service, and its type.
    class CNvMember : public CFpMember {
    public:
        enum Service : uint32_t { kAny = 0, kUnacknowledged = 1, kRepeated = 2, kAcknowledged = 3 };

        CNvMember() = default;
        /// Reads member `member` of profile `profile`; what cannot be read keeps its default.
        CNvMember(const CCatalog* catalog, const CFptFile& file, uint32_t profile, uint32_t member);

        /// Appends "f-nv" to `parent`. Always true.
        virtual bool WriteXml(IItemSet& set, xml::CElement& parent, xml::CElement& strings,
                              const std::string& profileName, std::string* err, xml::CElement** out,
                              CFormatter* formatter) const;
        /// Writes the member's arguments into the context's body, with the properties that
        /// apply to it; false when one of them fails.
        virtual bool WriteScript(serpa::CGeneratorContext& context,
                                 const CNumberTable<uint32_t, CCpMember>& properties,
                                 const std::string& name, std::string* err) const;
        /// Resolves the member's type; true without a type. A failure is the catalog's to log.
        virtual bool ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                       CCrossReference& crossReference);

        bool IsInput() const { return input_; }
        bool IsPolled() const { return polled_; }
        uint32_t GetService() const { return service_; }
        const CNvt* GetReferee() const { return referee_; }

    private:
        CByteArray minimum_;
        CByteArray maximum_;
        CByteArray invalid_;
        bool input_ = false;
        bool polled_ = false;
        uint32_t service_ = kAny;
        const CNvt* referee_ = nullptr;
    };

    /// A configuration property member: what it applies to, values, flags, array dimensions
    /// and its type.
    class CCpMember : public CFpMember {
    public:
        CCpMember() = default;
        /// Reads member `member` of profile `profile`; what cannot be read keeps its default.
        CCpMember(const CCatalog* catalog, const CFptFile& file, uint32_t profile, uint32_t member);

        /// Appends "f-cp" to `parent`. Always true.
        virtual bool WriteXml(IItemSet& set, xml::CElement& parent, xml::CElement& strings,
                              const std::string& profileName, std::string* err, xml::CElement** out,
                              CFormatter* formatter) const;
        /// Writes the member's arguments into the context's body. Always true.
        virtual bool WriteScript(serpa::CGeneratorContext& context, const std::string& name,
                                 std::string* err) const;
        /// Resolves the member's type; a failure is the catalog's to log.
        virtual bool ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                       CCrossReference& crossReference);

        uint32_t GetAppliesTo() const { return appliesTo_; }
        const std::string& GetAppliesToName() const { return appliesToName_; }
        void SetAppliesToName(const std::string& name) { appliesToName_ = name; }
        /// The flags in their order: device specific, manufacturer specific, reset after
        /// modification, constant, modify when offline, modify when disabled.
        const bool* GetFlags() const { return flags_; }
        uint32_t GetDimensionMin() const { return dimensionMin_; }
        uint32_t GetDimensionMax() const { return dimensionMax_; }
        const CCpt* GetReferee() const { return referee_; }

        /// The "restrictions" text of the flags; empty when none is set.
        std::string GetRestrictionsText() const;
        /// The "array" text of the dimensions.
        std::string GetArrayText() const;

    private:
        uint32_t appliesTo_ = 0;
        std::string appliesToName_;
        CByteArray minimum_;
        CByteArray maximum_;
        CByteArray invalid_;
        CByteArray default_;
        bool flags_[6] = {};
        uint32_t dimensionMin_ = 0;
        uint32_t dimensionMax_ = 0;
        const CCpt* referee_ = nullptr;
    };

    using NvMembers = CNumberTable<uint32_t, CNvMember>;
    using CpMembers = CNumberTable<uint32_t, CCpMember>;

    CFpt() = default;
    /// Loads the profile of that index (or, with `byKey`, of that key) from the open profile
    /// file. A failed load is logged and leaves IsLoaded false with the reason in GetLoadError.
    CFpt(const CCatalog* catalog, const CFptFile& file, uint32_t number, bool byKey);
    /// Loads the profile of that name, as by index.
    CFpt(const CCatalog* catalog, const CFptFile& file, const std::string& name);
    CFpt(const CFpt&) = default;
    CFpt& operator=(const CFpt&) = default;
    ~CFpt() override = default;

    /// Checks the key rules (warnings 252, 253, 261, 260), then appends "fpt" with its members
    /// to `items`. Nothing for a hidden profile, whose out element is then `items`. Always true.
    virtual bool WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);
    /// Writes the profile class into `module`; false when a member's script failed.
    virtual bool WriteScript(IItemSet& set, serpa::CFile& module, std::string* err);
    /// Resolves the inherited profile and the members' types. Always true.
    virtual bool ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter);

    /// The key rules' warnings, at level 1.
    void CheckKeyRules() const;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    uint32_t GetKey() const { return key_; }
    bool IsInheriting() const { return inheriting_; }
    bool IsObsolete() const { return obsolete_; }
    bool IsHidden() const { return hidden_; }
    /// Whether the profile gets a module with its class, which inheriting profiles can import:
    /// false for a hidden one.
    bool HasScriptClass() const { return !hidden_; }
    uint32_t GetPrincipal() const { return principal_; }
    const std::string& GetPrincipalName() const { return principalName_; }
    const CRscString& GetNameString() const { return nameString_; }
    const CRscString& GetCommentString() const { return commentString_; }
    const CLink& GetInheritedLink() const { return inheritedLink_; }
    const CFpt* GetInheritedProfile() const { return inheritedProfile_; }
    const NvMembers& GetNvMembers() const { return nvMembers_; }
    const CpMembers& GetCpMembers() const { return cpMembers_; }
    bool IsLoaded() const { return loaded_; }
    const std::string& GetLoadError() const { return loadError_; }

private:
    struct Header;
    void Load(const CCatalog* catalog, const CFptFile& file, int32_t rc, uint32_t index,
              const Header& header, const std::string& what);

    bool obsolete_ = false;
    bool hidden_ = false;
    bool inheriting_ = false;
    std::string name_ = "*";
    uint32_t key_ = 0;
    CRscString nameString_;
    CRscString commentString_;
    CLink inheritedLink_;
    uint8_t nvCountA_ = 0;
    uint8_t nvCountB_ = 0;
    uint8_t cpCountA_ = 0;
    uint8_t cpCountB_ = 0;
    uint32_t principal_ = 0;
    std::string principalName_;
    const CFpt* inheritedProfile_ = nullptr;
    NvMembers nvMembers_;
    CpMembers cpMembers_;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace drf
