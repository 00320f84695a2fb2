// An enumeration type of a resource file set and its members.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/files/rsc_string.h"
#include "quirram/model/items/number_table.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/serpa/file.h"

class CFormatter;
class CId;

namespace xml {
class CElement;
}

namespace drf {

class CCatalog;
class CTypeFile;
class IItemSet;

/// One enumeration of a type file: its name (the tag), header-file text and members by value.
/// Enumeration nodes of other types refer to it; it resolves nothing itself.
class CEnumt : public CReportable {
public:
    /// One member: value, name and comment.
    class CMember {
    public:
        CMember() = default;
        /// Reads member `index` (1-based) of the enumeration selected in `file`, which is
        /// named `enumeration`; a member that cannot be read keeps value -1 and name "*", and
        /// a warning says which it was and why.
        CMember(const CTypeFile& file, uint32_t index, const std::string& enumeration);
        CMember(const CMember&) = default;
        CMember& operator=(const CMember&) = default;
        CMember(CMember&&) = default;
        CMember& operator=(CMember&&) = default;
        virtual ~CMember() = default;

        /// Appends "e-member" (name, value, comment) to `parent`; nothing for a hidden member.
        virtual bool WriteXml(const IItemSet& set, xml::CElement& parent, xml::CElement& strings,
                              std::string* err, xml::CElement** out, CFormatter* formatter) const;
        /// Writes the comment, "name = value" and a blank line into `segment` under `name`.
        virtual bool WriteScript(serpa::CFile::CSegment& segment, const std::string& name,
                                 std::string* err) const;

        int32_t GetValue() const { return value_; }
        const std::string& GetName() const { return name_; }
        void SetName(const std::string& name) { name_ = name; }
        const CRscString& GetComment() const { return comment_; }
        bool IsHidden() const { return hidden_; }

    private:
        int32_t value_ = -1;
        std::string name_ = "*";
        CRscString comment_;
        bool hidden_ = false;
    };

    using Members = CNumberTable<int32_t, CMember>;

    /// Name "*", no members.
    CEnumt() = default;
    /// Loads the enumeration of that index from the open type file. A failed load is logged and
    /// leaves IsLoaded false with the reason in GetLoadError.
    CEnumt(const CCatalog* catalog, const CTypeFile& file, uint32_t index);
    /// Loads the enumeration of that tag, as by index.
    CEnumt(const CCatalog* catalog, const CTypeFile& file, const std::string& name);
    CEnumt(const CEnumt&) = default;
    CEnumt& operator=(const CEnumt&) = default;
    ~CEnumt() override = default;

    /// Appends "enumt" (name, index, header file, members, refs) to `items`; nothing for a
    /// hidden enumeration, whose out element is then `items`. Always true.
    virtual bool WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter);
    /// Writes the enumeration class into `module`. Members are written under valid, distinct
    /// Python names sharing one prefix; each rename is noted in the module and appended as a
    /// warning to `err` (when given) without failing. Renamed members keep their new names.
    virtual bool WriteScript(IItemSet& set, serpa::CFile& module, std::string* err);

    const std::string& GetName() const { return name_; }
    const std::string& GetHeaderFile() const { return headerFile_; }
    bool IsHidden() const { return hidden_; }
    const Members& GetMembers() const { return members_; }
    /// Whether the load succeeded; a default object counts as not loaded.
    bool IsLoaded() const { return loaded_; }
    const std::string& GetLoadError() const { return loadError_; }

private:
    bool Load(const CTypeFile& file, uint32_t index);

    std::string headerFile_;
    std::string name_ = "*";
    bool hidden_ = false;
    Members members_;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace drf
