// Program-ID names (manufacturers, device classes, usages, channel types) read from spidData.xml,
// whose layout FORMAT.md beside this library describes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// One named number of a collection: the name and its decimal number text, both Latin-1.
class CXMLPair {
public:
    CXMLPair(std::string name, std::string number);

    const std::string& GetName() const { return name_; }
    /// The decimal number without leading zeros, e.g. "5".
    const std::string& GetNumber() const { return number_; }
    int GetValue() const { return value_; }

private:
    std::string name_;
    std::string number_;
    int value_;
};

/// What every collection of the data offers: its entry count.
class CXMLCollectionFolder {
public:
    virtual ~CXMLCollectionFolder() = default;
    virtual int Count() const = 0;
};

/// Named numbers in file order; lookups return the first match.
class CXMLPairCollection : public CXMLCollectionFolder {
public:
    int Count() const override { return static_cast<int>(pairs_.size()); }
    /// The entry whose number equals the decimal text ("05" finds 5); null when none or when
    /// the text is not a decimal number.
    const CXMLPair* FindByNumber(std::string_view decimal) const;
    /// The entry with exactly this name; null when none.
    const CXMLPair* Find(std::string_view name) const;
    /// Entry 0..Count()-1; the index must be in range.
    const CXMLPair& operator[](int index) const { return pairs_.at(static_cast<size_t>(index)); }

    void Add(CXMLPair pair) { pairs_.push_back(std::move(pair)); }
    void Clear() { pairs_.clear(); }

private:
    std::vector<CXMLPair> pairs_;
};

/// One device class: name, number text "MM.mm" (decimal, two digits each), category and the
/// profile text (not empty for a class that stands for a functional profile).
class CVarselDeviceClass2 {
public:
    CVarselDeviceClass2(std::string name, int major, int minor, std::string category,
                        std::string profile);

    const std::string& GetName() const { return name_; }
    const std::string& GetNumber() const { return number_; }
    const std::string& GetCategory() const { return category_; }
    const std::string& GetProfile() const { return profile_; }
    int GetMajor() const { return major_; }
    int GetMinor() const { return minor_; }

private:
    std::string name_;
    std::string number_;
    std::string category_;
    std::string profile_;
    int major_;
    int minor_;
};

/// The device classes in file order; lookups return the first match.
class CVarselDeviceClasses2 : public CXMLCollectionFolder {
public:
    int Count() const override { return static_cast<int>(classes_.size()); }
    const CVarselDeviceClass2* FindByNumber(int major, int minor) const;
    const CVarselDeviceClass2* Find(std::string_view name) const;
    const CVarselDeviceClass2& operator[](int index) const {
        return classes_.at(static_cast<size_t>(index));
    }

    void Add(CVarselDeviceClass2 deviceClass) { classes_.push_back(std::move(deviceClass)); }
    void Clear() { classes_.clear(); }

private:
    std::vector<CVarselDeviceClass2> classes_;
};

/// The whole contents of one spidData.xml.
class CSpidData2 {
public:
    /// Load results below zero are failures.
    enum LoadResult : int {
        kLoaded = 0,
        kCannotRead = -1,  ///< the file is missing or unreadable
        kNotXml = -2,      ///< the file is not well-formed XML
        kBadShape = -3,    ///< wrong root, missing version, missing name or number
        kBadNumber = -4,   ///< a number is not decimal or lies outside its field
    };

    CSpidData2() = default;
    ~CSpidData2() = default;
    CSpidData2(const CSpidData2&) = delete;
    CSpidData2& operator=(const CSpidData2&) = delete;

    /// Reads the file at `path`, replacing what was loaded before. On failure every collection
    /// is empty, the version is empty and GetLastError() says why. Throws only std::bad_alloc.
    int Load(const std::string& path);

    const std::string& GetVersion() const { return version_; }
    const std::string& GetLastError() const { return lastError_; }

    CXMLPairCollection* GetManufacturers() { return &manufacturers_; }
    CXMLPairCollection* GetUsages() { return &usages_; }
    CXMLPairCollection* GetChannelTypes() { return &channelTypes_; }
    CVarselDeviceClasses2* GetDeviceClasses() { return &deviceClasses_; }

private:
    void clear();

    std::string version_;
    std::string lastError_;
    CXMLPairCollection manufacturers_;
    CXMLPairCollection usages_;
    CXMLPairCollection channelTypes_;
    CVarselDeviceClasses2 deviceClasses_;
};
