// What the wizard pages ask of the desktop and of the access library: the folder browser, the
// file dialogs and the table of known languages. The window layer and tests supply them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quirram {

/// The foundation library's folder browser.
class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    /// The chosen folder, or none when the user cancelled. The browser starts at `start` (or the
    /// nearest folder above it that exists); empty: at the user's home folder.
    virtual std::optional<std::string> BrowseFolder(const std::string& title, uint32_t flags,
                                                    const std::string& start) = 0;
};

/// What a file dialog is asked for.
struct FileDialogRequest {
    bool save = false;             ///< a save dialog (asking before it overwrites), else open
    std::string initialName;       ///< the file name it starts with
    std::string initialFolder;     ///< the folder it starts in; empty: the toolkit's choice
    std::string defaultExtension;  ///< added to a name chosen without one
    std::string filter;            ///< "text|patterns|text|patterns||"
    bool mustExist = false;        ///< an open dialog accepts only a file that exists
};

class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    /// The chosen path, or none when the user cancelled.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
};

/// One row of the access library's language table.
struct LanguageInfo {
    uint32_t value = 0;
    std::string key;   ///< three letters
    std::string name;  ///< the English name
};

class ILanguageTable {
public:
    virtual ~ILanguageTable() = default;
    /// The number of languages; false when the library cannot tell.
    virtual bool GetCount(uint32_t& count) = 0;
    /// The language at a 1-based index with its name in US English; false past the end.
    virtual bool GetInfo(uint32_t index, LanguageInfo& info) = 0;
};

/// The access library's table.
ILanguageTable& VeskLanguageTable();

}  // namespace quirram
