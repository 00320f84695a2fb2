// The hint document: the open usage hints of one report folder, their title and modified state.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "pemlin/pml_tree.h"
#include "pemlin/xml_file.h"

namespace pemlin {

class CPmlUi;

/// Owns the DOM of the open usage.xml and the tree built from the folder's report files.
class CPmlDoc {
public:
    CPmlDoc(CPmlUi& ui, CPmlTree::Options treeOptions);
    ~CPmlDoc();

    CPmlTree& Tree() { return tree_; }
    pugi::xml_document& Dom() { return *dom_; }

    /// The empty document of the start: no rows, a read-only empty editor, disabled.
    void OnNewDocument();

    /// Opens the report folder that path names or lies in (any of its files). On failure the
    /// message was shown and the folder open before stays as it was.
    bool OpenReportFolder(const std::string& path);

    /// Stores the current row's text, rewrites the control block and writes the DOM to path.
    /// When the open file was changed on disk since it was read or saved here (another editor
    /// saved it), the user is asked first whether to save over it. On failure or refusal the
    /// reason was shown, the document stays modified and the file on disk is whole.
    bool OnSaveDocument(const std::string& path);

    /// Before the hints are replaced or the program ends: asks whether to save unsaved edits.
    /// False when the user cancelled or the save failed.
    bool SaveModified();

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    /// folder + "/usage.xml" of the open folder, "" before the first open.
    const std::string& GetPathName() const { return path_; }
    /// The folder of the path ("" without one).
    std::string GetTitle() const;

private:
    /// How the file on disk looked when it was read or last saved here.
    struct DiskStamp {
        bool known = false;
        unsigned long long dev = 0, ino = 0, size = 0;
        long long mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const DiskStamp&) const = default;
    };
    static DiskStamp StampOf(const std::string& path);

    /// Renders the report pages of the saved file's folder again; says so when that fails.
    void RenderPagesAgain(const std::string& usagePath);

    CPmlUi& ui_;
    std::unique_ptr<pugi::xml_document> dom_;
    XmlForm form_;
    CPmlTree tree_;
    std::string path_;
    DiskStamp stamp_;
    bool modified_ = false;
    bool open_ = false;
};

}  // namespace pemlin
