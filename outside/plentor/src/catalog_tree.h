// The catalog as the control's tree shows it: folders, resource file sets, their item kinds and
// items, read through the access library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plentor {

/// One tree item with the six fields the control reports when it is selected.
struct TreeNode {
    std::string label;
    int16_t itemType = 0;
    std::string text1;  ///< catalog folder (1), catalog folder (3), else the set's name
    std::string text2;  ///< the item's name
    int16_t scope = 0;
    std::string text5;    ///< a language code for language items
    std::string text6;    ///< "~" marks an obsolete item
    std::string setPath;  ///< the set's folder and name, for the active-set event
    std::vector<TreeNode> children;
};

/// Reads the catalog of `folder` (the folder that holds vesk.cat). False with `*err` when the
/// access library refuses it; `root` is then unchanged.
bool readCatalogTree(const std::string& folder, TreeNode* root, std::string* err);

/// Creates an empty catalog in `folder` (made when missing) and lists the files already there.
bool createCatalog(const std::string& folder, std::string* err);

/// The access library's text of a result code.
std::string veskErrorText(int32_t code);

}  // namespace plentor
