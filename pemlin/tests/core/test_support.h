// Helpers of the editor's core tests: temporary report folders and a recording window side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pemlin/pml_doc.h"
#include "pemlin/pml_tree.h"
#include "pemlin/pml_ui.h"

namespace pemlin::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

/// A folder of its own, removed with its content at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pemlin-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str(const std::string& name = "") const {
        return name.empty() ? path_.string() : (path_ / name).string();
    }

private:
    fs::path path_;
};

/// A copy of the fixture report folder "lamps" in a temporary folder.
inline void copyLamps(const TempDir& dir) {
    for (const auto& entry : fs::directory_iterator(fs::path(PEMLIN_FIXTURES) / "lamps")) {
        fs::copy_file(entry.path(), dir.path() / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
}

/// A usage.xml around the given hints, with the title Lamps.
inline std::string usageWith(const std::string& hints, const std::string& title = "Lamps") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<usage>\r\n\t<control>\r\n"
           "\t\t<title>" +
           title +
           "</title>\r\n\t\t<version>1.0</version>\r\n\t</control>\r\n"
           "\t<hints>\r\n" +
           hints + "\t</hints>\r\n</usage>\r\n";
}

/// The window side as calls recorded and a plain text for the editor.
class FakeUi : public CPmlUi {
public:
    struct Box {
        std::string text;
        MsgIcon icon;
        Buttons buttons;
    };
    std::vector<Box> boxes;
    Answer answer = Answer::Yes;
    std::string editor;
    bool editorEnabled = false;
    bool editorReadOnly = true;
    std::vector<std::string> statuses;
    CPmlTreeNode* shown = nullptr;
    int rebuilt = 0;
    std::vector<std::string> deleted;
    std::string title;
    std::vector<std::string> recent;

    Answer Message(const std::string& text, MsgIcon icon, Buttons buttons) override {
        boxes.push_back({text, icon, buttons});
        return buttons == Buttons::Ok ? Answer::Ok : answer;
    }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    std::string EditorText() override { return editor; }
    void SetEditorText(const std::string& text) override {
        editor = text;
        editorReadOnly = false;
    }
    void ResetEditor() override {
        editor.clear();
        editorReadOnly = true;
    }
    void EnableEditor(bool enable) override { editorEnabled = enable; }
    void TreeRebuilt() override {
        ++rebuilt;
        shown = nullptr;
    }
    void RowChanged(CPmlTreeNode&) override {}
    void RowDeleting(CPmlTreeNode& row) override {
        deleted.push_back(row.Label());
        if (shown == &row) {
            shown = nullptr;
        }
    }
    void ShowSelection(CPmlTreeNode* row) override { shown = row; }
    void TitleChanged(const std::string& t) override { title = t; }
    void RecentFileAdded(const std::string& path) override { recent.push_back(path); }
};

/// A document on a fake window side, with a fixed clock and user.
struct DocFixture {
    FakeUi ui;
    CPmlDoc doc{ui, [] {
                    CPmlTree::Options o;
                    o.user = "kim";
                    o.clock = [] { return std::time_t{1797470712}; };
                    return o;
                }()};

    DocFixture() { doc.OnNewDocument(); }

    /// The user types text into the editor.
    void type(const std::string& text) {
        ui.editor = text;
        doc.SetModifiedFlag(true);
    }
    /// The user selects the row of id (which must exist).
    CPmlTreeNode* select(const std::string& id) {
        CPmlTreeNode* row = doc.Tree().FindItem(doc.Tree().FirstRow(), id);
        EXPECT_NE(row, nullptr) << id;
        if (row && doc.Tree().OnSelChanged(row)) {
            ui.shown = row;
        }
        return row;
    }
    /// The user types text into the row of id and leaves it for the root row, which stores it.
    void edit(const std::string& id, const std::string& text) {
        select(id);
        type(text);
        select("Lamps");
    }
};

/// Labels of a row's children, in order.
inline std::vector<std::string> labels(const CPmlTreeNode* row) {
    std::vector<std::string> out;
    for (const auto& child : row->Children()) {
        out.push_back(child->Label());
    }
    return out;
}

}  // namespace pemlin::testing
