// The value formatter of a resource file set: one format file and its type file, bound to the
// formatter library, turning raw values into text with named format specs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Binds a format file (".fmt") and the type file it is compiled against to the formatter
/// library. Closed -> open (Open, or lazily on the first Format) -> closed (Close,
/// AttachTypeFile, destructor); the paths change only while closed. One formatter belongs to
/// one set and is used by one thread at a time. Every failure is a text in the optional `err`
/// and a false answer; nothing throws.
class CFormatter {
public:
    /// Both paths empty, closed.
    CFormatter() = default;
    /// Takes both paths; opens on first use.
    CFormatter(std::string formatPath, std::string typePath);
    /// Copies both paths and opens a handle of its own at once.
    CFormatter(const CFormatter& other);
    /// Closes this formatter, then copies both paths; the result stays closed until its first use.
    CFormatter& operator=(const CFormatter& other);
    /// Closes.
    virtual ~CFormatter();

    /// Closes, then both paths empty and no handles.
    void Reset();
    /// Compiles the format file against the type file in the formatter library. True when
    /// open, and also when either path is empty (later selections then fail).
    bool Open();
    /// Closes the file in the formatter library; true when the close succeeded or the
    /// formatter was not open. The formatter is closed afterwards in every case.
    bool Close();
    bool IsOpen() const { return open_; }

    const std::string& GetFormatPath() const { return formatPath_; }
    const std::string& GetTypePath() const { return typePath_; }
    /// Refused while open, with "Can not change format file from %s to %s for an active
    /// CFormatter object".
    bool SetFormatPath(const std::string& path, std::string* err = nullptr);
    /// Refused while open, with "Can not change type file from %s to %s for an active
    /// CFormatter object".
    bool SetTypePath(const std::string& path, std::string* err = nullptr);
    /// True at once when `typePath` equals the type path ignoring case. Otherwise closes,
    /// resets, takes the type path and the format path of the same name with ".fmt" (its
    /// extension replaced, or appended when the file name has none) and opens.
    bool AttachTypeFile(const std::string& typePath);

    /// Selects the format of that name (the last one selected is kept, so asking again for the
    /// same name makes no call). False when not open or the library has no such spec; the
    /// previous selection then stays.
    bool SelectSpec(const std::string& name);
    /// Open and SelectSpec.
    bool IsFormatAvailable(const std::string& name);

    /// Formats `count` raw bytes with the format of that name into `out`. Only `direction` 0 or
    /// below (raw to text) is carried out. A value shorter than the format's type is read as if
    /// padded with zero bytes, so no spec reads beyond what is given. Text kinds give their
    /// text; INT, REAL and DISCRETE specs their value in the C locale ("-2", "23.5", "1");
    /// BINARY specs their bytes as hex digits. `out` is changed only on success.
    bool Format(const std::string& name, int direction, size_t count, const uint8_t* bytes,
                std::string& out, std::string* err = nullptr);
    /// Reads each token of `text` (split at any of `delimiters`; trimmed when they hold a blank)
    /// as one byte in `base`, then Format. A token above 255 or one that is not a number in
    /// that base fails with its message.
    bool FormatTokens(const std::string& name, int direction, const std::string& text, int base,
                      std::string& out, const std::string& delimiters, std::string* err = nullptr);
    /// The same with `hex` cut into pieces of two characters from the left, each read in base
    /// 16; an empty text formats zero bytes.
    bool FormatHex(const std::string& name, int direction, const std::string& hex, std::string& out,
                   std::string* err = nullptr);

    /// Why the last Open failed, as Format tells it: "Compilation of format file failed. See the
    /// *.ls file, alongside to <path>, for more details." for a file that was read and did not
    /// compile, else "Cannot open format file <path>: " and the system's reason ("No such file or
    /// directory."), or "Cannot open format file <path>." when there is none to give.
    std::string OpenFailure() const;

    /// The text of a formatter result code, used in failure messages; "Unknownw reason" for a
    /// code without one.
    static std::string GetCodeText(int32_t code);

private:
    /// Deletes the selected spec in the library; nothing is selected afterwards.
    void ReleaseSpec();
    bool FormatBytes(const std::string& name, const uint8_t* bytes, size_t count, std::string& out,
                     std::string* err);
    /// Why the last selection of that name failed: the listing's reason, or the code's text when
    /// the listing holds nothing about it.
    std::string SelectFailure(const std::string& name) const;
    /// Why the last selection of that name failed, as the listing of the format file tells it
    /// when the library could not read a type file for it; empty otherwise.
    std::string UnreadTypeFileReason(const std::string& name) const;

    std::string formatPath_;
    std::string typePath_;
    uint32_t file_ = 0;
    int32_t spec_ = 0;
    bool open_ = false;
    std::string lastSpecName_;
    int32_t openCode_ = 0;    // of the last opening in the library
    int32_t selectCode_ = 0;  // of the last selection in the library that failed
};
