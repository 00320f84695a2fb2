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
    std::string file;     ///< the file a language or format row stands for
    std::vector<TreeNode> children;
    /// A set's type and profile files whose items are not read yet (see readSetItems).
    std::vector<std::string> unreadTypeFiles;
    std::vector<std::string> unreadProfileFiles;
};

/// Reads the catalog of `folder` (the folder that holds vesk.cat) with the items of every set.
/// False with `*err` when the access library refuses it; `root` is then unchanged.
bool readCatalogTree(const std::string& folder, TreeNode* root, std::string* err);

/// Reads the catalog as readCatalogTree does but leaves each set's type and profile files
/// unread: their kinds have no items until readSetItems reads them. The catalog alone names the
/// sets, their language files and formats.
bool readCatalogSets(const std::string& folder, TreeNode* root, std::string* err);

/// Adds the items of the set's unread type and profile files to its kinds, once; a file that
/// does not open adds none. Nothing for other nodes.
void readSetItems(TreeNode* set);

/// Creates an empty catalog in `folder` (made when missing) and lists the files already there.
bool createCatalog(const std::string& folder, std::string* err);

/// Rewrites the catalog file of `folder` from the files its folders hold now, as the access
/// library lists them; false with `*err` when it cannot. A folder without a catalog file is left
/// as it is.
bool refreshCatalog(const std::string& folder, std::string* err);

/// Why the file of a language row (item type 14) or a format row (16) cannot be read, in the
/// words of the rows of type and profile files that do not read; "" when nothing keeps it
/// from being read. A language file is opened through the access library; a format file, which
/// the library does not read, is only looked at.
std::string whyRowFileUnreadable(const TreeNode& row);

/// The access library's text of a result code.
std::string veskErrorText(int32_t code);

}  // namespace plentor
