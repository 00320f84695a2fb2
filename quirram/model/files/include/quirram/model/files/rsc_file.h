// One resource file opened through the access library: its identity, versions and header.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/core/id.h"
#include "quirram/model/core/version.h"
#include "quirram/model/files/rsc_string.h"

namespace xml {
class CElement;
}

namespace drf {

/// Resource file kinds, the access library's numbering.
enum : uint32_t {
    kFileAny = 0,
    kFileCatalog = 1,
    kFileLanguage = 2,
    kFileType = 3,
    kFileProfiles = 4,
    kFileFormat = 5,
};

/// A resource file of one kind. Its identity's name is the file's path, its program ID and
/// scope those that the file records. The file owns the access-library handle it obtains and
/// closes it when it is destroyed or reopened; a copy opens a handle of its own.
class CRscFile : public CId {
public:
    /// Kind 0, closed.
    CRscFile();
    /// Takes the kind and opens the path at once (see Open).
    CRscFile(uint32_t kind, const std::string& path);
    /// Copies identity and kind; opens the source's path with a handle of its own when the
    /// source is open.
    CRscFile(const CRscFile& other);
    /// Closes this file's handle, copies identity, kind and header; opens the source's path
    /// with a handle of its own when the source is open.
    CRscFile& operator=(const CRscFile& other);
    ~CRscFile() override;

    /// Opens the path as this file's kind and reads versions, identity, header and its two
    /// language strings. True when already open or when every step succeeded; a failed step
    /// leaves the file closed and usable for another attempt.
    bool Open(const std::string& path);
    /// Opens as `kind`: a type file takes the path with ".typ", a profile file with ".fpt"
    /// (extension replaced, or appended when the file name has none). Makes no library call
    /// when kind and path (ignoring case) are those of the open file.
    virtual bool OpenAs(uint32_t kind, const std::string& path);
    /// Appends "data-version", "format-version", "timestamp", "url", then the "description"
    /// and "creator" string references (their texts go to `strings` once each).
    virtual void WriteHeader(xml::CElement& parent, xml::CElement& strings) const;

    bool IsOpen() const { return open_; }
    /// The access library's result code of the last failed open or information read (0 when
    /// the last one succeeded), so that a caller can say why a file could not be read.
    int32_t GetLastError() const { return lastError_; }
    /// The access-library handle for the items' reads; 0 while never opened.
    uint32_t GetHandle() const { return handle_; }
    uint32_t GetKind() const { return kind_; }
    /// The path with its extension (after the last "." of the file name) replaced by
    /// `extension` (".fmt"), or with `extension` appended when there is none.
    std::string GetPathWithExtension(const std::string& extension) const;

    const CVersion& GetDataVersion() const { return dataVersion_; }
    const CVersion& GetFormatVersion() const { return formatVersion_; }
    /// "month/day/year hour:minute:second".
    const std::string& GetTimeStamp() const { return timeStamp_; }
    bool GetHeaderFlag() const { return headerFlag_; }
    /// Header texts 1 to 3, trimmed; text 3 is the file's URL. Empty for any other number.
    const std::string& GetHeaderText(int number) const;
    /// The texts of the description and creator strings; empty when they name index 0.
    std::string GetDescription() const { return description_.GetText(); }
    std::string GetCreator() const { return creator_.GetText(); }
    const CRscString& GetDescriptionString() const { return description_; }
    const CRscString& GetCreatorString() const { return creator_; }

    /// The kind's name: "Type file" and so on, "Unknown file type" for a kind above 5.
    std::string GetKindText() const { return GetKindText(kind_); }
    static std::string GetKindText(uint32_t kind);

    /// A path with the extension of its file name replaced by `extension` (or appended).
    static std::string ReplaceExtension(const std::string& path, const std::string& extension);

protected:
    /// Marks the file closed and closes its handle.
    void CloseHandle();
    /// For the header information of a kind: OpenAs(kind, path), first clearing `infoLoaded`
    /// when the path names another file than the one open. Answers whether the file is open.
    bool OpenForInfo(uint32_t kind, const std::string& path, bool& infoLoaded);
    /// Keeps a result code for GetLastError; answers whether it is success.
    bool Check(int32_t code) {
        lastError_ = code;
        return code == 0;
    }

private:
    void CopyHeader(const CRscFile& other);

    bool open_ = false;
    uint32_t handle_ = 0;
    uint32_t kind_ = kFileAny;
    int32_t lastError_ = 0;
    CVersion dataVersion_;
    CVersion formatVersion_;
    std::string timeStamp_;
    bool headerFlag_ = false;
    std::string headerText_[3];
    CRscString description_;
    CRscString creator_;
};

}  // namespace drf
