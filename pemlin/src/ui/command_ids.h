// Window and command ids of the editor's frame, menus and panes.
#pragma once

namespace pemlin::ui {

/// The toolkit keeps menu ids below 32768: a command's menu id is its low 15 bits, which
/// keeps every command of the frame distinct.
constexpr int menuId(int command) {
    return command & 0x7FFF;
}
/// The command of a menu id.
constexpr int commandOf(int menuId) {
    return menuId | 0x8000;
}

enum CommandId : int {
    kIdFileOpen = menuId(57601),
    kIdFileSave = menuId(57603),
    kIdFileSaveAs = menuId(57604),
    kIdFilePrint = menuId(57607),
    kIdFileMru1 = menuId(57616),  ///< the recent-file list: this id and the next three
    kIdAppExit = menuId(57665),
    kIdAppAbout = menuId(57664),
    kIdEditUndo = menuId(57643),
    kIdEditFind = menuId(57636),
    kIdEditReplace = menuId(57641),
    kIdEditCut = menuId(57635),
    kIdEditCopy = menuId(57634),
    kIdEditPaste = menuId(57637),
    kIdEditRepeat = menuId(57640),  ///< find next
    kIdEditFindPrevious = menuId(37126),
    kIdToggleBookmark = menuId(37223),
    kIdNextBookmark = menuId(37224),
    kIdPrevBookmark = menuId(37225),
    kIdClearBookmarks = menuId(37226),
    kIdViewToolbar = menuId(59392),
    kIdViewStatusBar = menuId(59393),
    kIdNextPane = menuId(57680),
    kIdPrevPane = menuId(57681),
};

/// Window ids of the frame's parts, as the framework numbers them (low 15 bits, as menu ids).
enum PaneId : int {
    kIdToolBar = menuId(59392),
    kIdStatusBar = menuId(59393),
    kIdTreePane = menuId(59648),    ///< row 0, column 0 of the splitter
    kIdEditorPane = menuId(59649),  ///< row 0, column 1
};

inline constexpr int kRecentFileCount = 4;

}  // namespace pemlin::ui
