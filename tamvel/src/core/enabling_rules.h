// Which host commands can be chosen, decided from the control's reported state.
#pragma once

#include <string>

#include "host_state.h"

namespace tamvel {

/// Everything a rule looks at besides the host state.
struct RuleInputs {
    const HostState* state = nullptr;
    std::string activeLanguage;  ///< the control's ActiveLanguage
    bool superUser = false;      ///< the super-user key is present
    /// The catalog dialogs have a folder to start in ("Mirabus Path" names one); without it
    /// they show nothing.
    bool catalogFolder = true;
};

/// The state of one command at a menu update.
struct CommandUi {
    bool enabled = false;
    /// The menu text the rule sets; empty when the command keeps its own.
    std::string text;
};

/// The rule of `commandId`. Commands that follow the framework's rules (Toolbar, Status Bar,
/// Help Topics, About) and unknown ids are enabled with no text.
CommandUi evaluateCommand(int commandId, const RuleInputs& in);

/// Whether the super-user key HKLM "SOFTWARE\Mirabus\VarselSuperUser" can be opened for reading
/// now.
bool superUserKeyPresent();

}  // namespace tamvel
