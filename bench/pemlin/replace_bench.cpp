// Replace All in the hint editor over a hint of N matches ("ab" in words of a line of ten),
// through the editor's target as the editor does it, and as it once did, caret by caret: a find
// from the selection, the selection shown, the match replaced. The first takes some microseconds
// a match, the second about half a millisecond. Needs an X display (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "pml_edit.h"

namespace {

using pemlin::ui::CPmlEdit;

std::string hintOf(int matches) {
    std::string text;
    for (int i = 0; i < matches; ++i) {
        text += i % 10 == 9 ? "ab\r\n" : "ab ";
    }
    return text;
}

/// One shown window with the editor, for the whole run.
CPmlEdit& editor() {
    static CPmlEdit* edit = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 400));
        auto* e = new CPmlEdit(frame, wxID_ANY);
        frame->Show();
        wxTheApp->Yield();
        return e;
    }();
    return *edit;
}

int replaceByCaret(CPmlEdit& edit, const wxString& find, const wxString& with) {
    int count = 0;
    edit.BeginUndoAction();
    edit.SetSelection(0, 0);
    for (;;) {
        int end = 0;
        const int found = edit.FindText(edit.GetSelectionEnd(), edit.GetLength(), find,
                                        wxSTC_FIND_MATCHCASE, &end);
        if (found < 0) {
            break;
        }
        edit.SetSelection(found, end);
        edit.EnsureCaretVisible();
        edit.ReplaceSelection(with);
        ++count;
    }
    edit.EndUndoAction();
    return count;
}

template <bool ByTarget>
void BM_ReplaceAll(benchmark::State& state) {
    const int matches = static_cast<int>(state.range(0));
    const std::string text = hintOf(matches);
    CPmlEdit& edit = editor();
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetHintText(text);
        state.ResumeTiming();
        const int replaced = ByTarget ? edit.ReplaceAll("ab", "xab", wxSTC_FIND_MATCHCASE)
                                      : replaceByCaret(edit, "ab", "xab");
        if (replaced != matches || edit.GetLength() != static_cast<int>(text.size()) + matches) {
            state.SkipWithError("the replace did not replace each match once");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * matches);
}
BENCHMARK(BM_ReplaceAll<true>)
    ->Name("ReplaceAll")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll<false>)
    ->Name("ReplaceAllByCaret")
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The editor needs an X display: run this under xvfb-run -a.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
