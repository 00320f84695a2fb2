// Command, control and pane ids of the resource editor host.
#pragma once

namespace tamvel {

enum CommandId : int {
    ID_PROPERTIES_TOOLBAR = 32279,  ///< tool-bar Properties
    ID_CANCEL_EDIT_CNTR = 32768,    ///< Esc: cancel in-place editing
    ID_NEW_RESOURCE_TOOLBAR = 32771,
    ID_ADD_FOLDER = 32772,
    ID_NEW_FILE_SET = 32773,
    ID_OPEN_CATALOG = 32774,
    ID_REMOVE = 32775,
    ID_COPY = 32776,
    ID_PASTE = 32777,
    ID_REMOVE_TOOLBAR = 32778,
    ID_NEW_CATALOG = 32779,
    ID_RENAME = 32780,
    ID_SEARCH = 32781,
    ID_REFRESH_CATALOG = 32785,
    ID_SAVE_ALL = 32786,
    ID_CATALOG_PROPERTIES = 32787,
    ID_NEW = 32788,
    ID_OPEN = 32789,
    ID_TRANSLATE = 32791,
    ID_PROPERTIES = 32792,
    ID_OPTIONS = 32797,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_ACTIVE_SET = 61489,
};

/// The toolkit takes menu and tool ids only below 0x7FFF, so menus and tools carry the command
/// id less this offset.
inline constexpr int kMenuIdOffset = 30000;
constexpr int menuIdOf(int command) {
    return command - kMenuIdOffset;
}
constexpr int commandOfMenuId(int menuId) {
    return menuId + kMenuIdOffset;
}

/// The control's window id in the view.
inline constexpr int IDC_PLENTOR = 101;
/// Help topic that F1 opens.
inline constexpr int kHelpTopicF1 = 18;

}  // namespace tamvel
