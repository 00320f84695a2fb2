// The host's command logic wired to a recording control and fake windows, for tests.
#pragma once

#include "command_forwarder.h"
#include "fake_ui.h"
#include "recording_control.h"

namespace tamvel::testing {

struct Harness {
    com::ComPtr<RecordingControl> control = RecordingControl::make();
    HostState state;
    FakeUi ui;
    CPlentorTamvel wrapper{control.get()};
    CommandForwarder forwarder{wrapper, state, ui};
};

}  // namespace tamvel::testing
