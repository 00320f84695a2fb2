// How the snap-in runs the wizard of one request: with windows, or headless for unattended runs.
#pragma once

#include <memory>
#include <string>

#include "quirram/wizard/sheet.h"

namespace quirram {

/// The catalog of the resource model, as the jobs and the pages use it.
std::unique_ptr<IJobCatalog> MakeModelCatalog();

/// Runs a sheet to its end without windows: every page is left with Next while it offers it,
/// the report runs, then Finish. Prompts are answered Ignore; lines and boxes go to standard
/// error. Chosen by the environment variable QUIRRAM_WIZARD=headless.
void RunHeadlessWizard(int32_t typeId, const std::string& folder, const std::string& set,
                       const std::string& item, uintptr_t parameter, const std::string& languages,
                       const std::string& title);

/// Runs the wizard dialog modally; false when no display is available.
bool RunWizardDialog(int32_t typeId, const std::string& folder, const std::string& set,
                     const std::string& item, uintptr_t parameter, const std::string& languages,
                     const std::string& title);

}  // namespace quirram
