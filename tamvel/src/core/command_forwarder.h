// Turns the host's menu and tool-bar commands into calls of the resource editor control.
#pragma once

#include <string>

#include "host_state.h"
#include "host_ui.h"
#include "plentor_tamvel.h"

namespace tamvel {

/// The text of the catalog dialogs' filter.
inline constexpr const char* kCatalogFilter = "All Catalog Files (*.cat)|*.cat||";

/// Runs the host's commands against the control, the host state and the windows. Borrows all
/// three; they must outlive it.
class CommandForwarder {
public:
    CommandForwarder(CPlentorTamvel& control, HostState& state, HostUi& ui)
        : control_(control), state_(state), ui_(ui) {}

    /// The folder the catalog dialogs start in; empty disables them.
    void setCatalogFolder(std::string folder) { catalogFolder_ = std::move(folder); }
    const std::string& catalogFolder() const { return catalogFolder_; }

    /// Runs command `id`; false when it is none of the host's forwarded commands.
    bool execute(int id);

    void openCatalog();
    void newCatalog();

private:
    /// Shows string `messageId` with caption "Error" when `ok` is false, and for `whenIdle`
    /// commands only while the control is not busy after the call.
    void report(bool ok, unsigned messageId, bool whenIdle);
    /// Shows string `messageId` for a catalog that did not open, with what the control says
    /// about it.
    void reportCatalogFailure(unsigned messageId, const std::string& caption);
    void newItem();
    void remove();
    void copy();
    void paste();
    void properties();
    void catalogProperties();
    void newFileSet();

    CPlentorTamvel& control_;
    HostState& state_;
    HostUi& ui_;
    std::string catalogFolder_;
};

}  // namespace tamvel
