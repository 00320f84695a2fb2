// The editor's entry point.
#include "pemlin_app.h"

MIRABUS_IMPLEMENT_APP(pemlin::ui::CPemlinApp)
