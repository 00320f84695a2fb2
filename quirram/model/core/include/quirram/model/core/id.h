// The identity of a resource file set: program ID template, name and scope, and its texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// Names a resource file set and everything that belongs to one. Its display text
/// "name XX:XX:XX:XX:XX:XX:XX:XX-scope" is kept current: every setter ends in Rebuild, which
/// masks the program ID by the scope first. Derived classes that override Rebuild call it again
/// in their own constructors.
class CId {
public:
    using ProgramId = std::array<uint8_t, 8>;

    static constexpr uint32_t kMaxScope = 6;
    static bool IsValidScope(uint32_t scope) { return scope <= kMaxScope; }
    /// The mask row of a scope 0..6; null for any other scope.
    static const uint8_t* GetScopeMask(uint32_t scope);

    /// All-zero program ID, empty name, scope 0.
    CId();
    /// Reads the program ID with ParseProgramId. A scope above 6 is refused and 0 kept.
    CId(const std::string& programIdText, const std::string& name, uint32_t scope);
    /// Copies 8 program-ID bytes (none when null) and, when `release` is set, hands the array
    /// back to the access library. A scope above 6 is refused and 0 kept.
    CId(const uint8_t* programId, const std::string& name, uint32_t scope, bool release);
    /// Reads a display text back; one that cannot be read in full (a name of more than 255
    /// characters or a scope above 6 included) gives the empty identity.
    explicit CId(const std::string& displayText);
    /// Copies the display text as it stands.
    CId(const CId&) = default;
    /// Copies name, program ID and scope, then rebuilds.
    CId& operator=(const CId& other);
    virtual ~CId() = default;

    /// Recomputes the display text from the fields.
    virtual void Rebuild();

    /// The display text.
    const std::string& GetText() const { return text_; }

    /// Takes a scope of 0..6 and rebuilds; answers false and changes nothing for any other.
    bool SetScope(uint32_t scope);
    uint32_t GetScope() const { return scope_; }
    void SetName(const std::string& name);
    const std::string& GetName() const { return name_; }

    /// Copies 8 bytes (none when null), releases the array through the access library when
    /// `release` is set, rebuilds.
    void SetProgramId(const uint8_t* programId, bool release);
    /// The 8 bytes as two 32-bit words in memory order; rebuilds.
    void SetProgramId(uint32_t first, uint32_t second);
    /// The 8 stored bytes.
    const uint8_t* GetProgramId() const { return programId_.data(); }

    /// Reads a program ID in the colon form "9F:FF:FF:01:02:03:04:05" or the plain form of 16 hex
    /// digits; any other text gives the bytes of its leading hex digits, two a byte. Answers
    /// whether the text was a whole program ID in one of the two forms. No rebuild.
    bool ParseProgramId(const std::string& text);
    /// The same, then rebuilds when `rebuild` is set.
    bool ParseProgramId(const std::string& text, bool rebuild);

    /// "9F:FF:FF:01:02:03:04:05"; the second form also copies the bytes when `copy` is given.
    std::string GetProgramIdText() const;
    /// Appends the colon form of 8 program-ID bytes to `out`.
    static void AppendProgramIdText(std::string& out, const uint8_t* programId);
    std::string GetProgramIdText(uint8_t* copy) const;
    /// "9FFFFF0102030405".
    std::string GetProgramIdHex() const;
    /// The set key that names report folders: "9fffff0102030405-6".
    std::string GetKey() const;
    /// Appends GetKey() to `out`.
    void AppendKey(std::string& out) const;
    bool IsStandardScope() const { return scope_ == 0; }
    /// True for the standard set "9000000500000000-1".
    bool IsStandardSet() const;
    /// "talvo.resources" for the standard scope and set, else "P9fffff0102030405_6".
    std::string GetPackageName() const;
    /// The package name as a relative folder ("talvo/resources").
    std::string GetPackagePath() const;
    /// "standard" for scope 0, "userdefined" for every other.
    std::string GetScopeText() const;
    /// ANDs the program ID with the scope's mask row; rebuilds when `rebuild` is set.
    void ApplyScopeMask(bool rebuild);
    /// ANDs the bytes with the mask row of `scope`; every byte 0 for a scope above 6.
    static void MaskProgramId(ProgramId& bytes, uint32_t scope);

    /// Compare the display texts, case-sensitively.
    bool operator==(const CId& other) const { return text_ == other.text_; }
    bool operator<(const CId& other) const { return text_ < other.text_; }

    /// Parts of the name taken as a path: folder + "/", base name, "." + extension, each when
    /// its flag is set. An extension is cut at a blank after its first character.
    std::string GetFileName(bool folder, bool base, bool extension) const;
    /// The base name alone, as GetFileName(false, true, false), borrowed from the name.
    std::string_view GetBaseName() const;
    /// The base name of a path, as GetBaseName answers for a name; borrowed from the path.
    static std::string_view BaseNameOf(std::string_view path);

    /// Takes name, scope (a scope above 6 is refused and the old one kept) and 8 program-ID
    /// bytes (none when null; the array is handed back to the access library when `release` is
    /// set), then rebuilds once.
    void Assign(const std::string& name, uint32_t scope, const uint8_t* programId, bool release);

protected:
    /// For Rebuild overrides.
    void SetText(std::string text) { text_ = std::move(text); }
    /// The display text to rebuild in place, keeping its buffer.
    std::string& TextBuffer() { return text_; }
    /// Takes another name and leaves the text as it is: for an override whose text the new
    /// name does not change.
    void RenameKeepingText(const std::string& name) { name_ = name; }

private:
    std::string text_;
    ProgramId programId_{};
    std::string name_;
    uint32_t scope_ = 0;
};
