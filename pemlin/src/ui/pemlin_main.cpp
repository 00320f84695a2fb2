// The editor's entry point.
#include "pemlin_app.h"

wxIMPLEMENT_APP(pemlin::ui::CPemlinApp);
