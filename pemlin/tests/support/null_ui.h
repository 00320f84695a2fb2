// A window side that shows nothing, for the fuzz target and the benchmarks.
#pragma once

#include <string>

#include "pemlin/pml_ui.h"

namespace pemlin::testing {

/// Answers every question with No and keeps the editor's text.
class NullUi : public CPmlUi {
public:
    std::string editor;

    Answer Message(const std::string&, MsgIcon, Buttons) override { return Answer::No; }
    void SetStatusText(const std::string&) override {}
    std::string EditorText() override { return editor; }
    void SetEditorText(const std::string& text) override { editor = text; }
    void ResetEditor() override { editor.clear(); }
    void EnableEditor(bool) override {}
    void TreeRebuilt() override {}
    void RowChanged(CPmlTreeNode&) override {}
    void RowDeleting(CPmlTreeNode&) override {}
    void ShowSelection(CPmlTreeNode*) override {}
    void TitleChanged(const std::string&) override {}
};

}  // namespace pemlin::testing
