// The scenario interpreter's command run: 10,000 flow and variable commands
// (MOV with expressions, IF, CMPSTR) in one frame, clock held still so that the
// 30 ms budget does not cut the run, then the frame's page move.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "shell/CMainWindow.h"
#include "tools/lib/SnrAsm.h"

namespace {

// Each pass of the loop is five commands; 2000 passes are 10,000 commands,
// then ATIMES ends the frame and the next frame jumps back to the start.
constexpr const char* kLoop =
    ".label = 0\n"
    "MOV 1, 0\n"
    ".label LOOP\n"
    "MOV 2, (v[2] + 3 * v[1])\n"
    "IF v[1], \"=\", -1, 0\n"
    "CMPSTR \"Scene\", \"SCENF\", 0\n"
    "MOV 1, (v[1] + 1)\n"
    "IF v[1], \"<\", 2000, @LOOP\n"
    "ATIMES 0\n"
    "JP 0\n";

void BM_Interp10000FlowCommands(benchmark::State& state)
{
    platform::FakeClock clock(1000);
    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    fakes.Use(clock).Use(boxes);
    auto window = std::make_unique<CMainWindow>();
    gpMainWindow = window.get();
    auto save = std::make_unique<CSaveData>();
    window->mpSaveData = save.get();

    snrasm::AsmResult r = snrasm::Assemble(kLoop);
    auto screen = std::make_unique<CDIBSnrBaseScreen>(nullptr);
    SnrScreenParam param{};
    if (!r.ok || !screen->Initialize(&param) ||
        !screen->mpBuffer->ReadMemory("BENCH", r.bytes.data(), r.bytes.size())) {
        state.SkipWithError("set-up failed");
    } else {
        screen->Move(30);  // the first frame (the loop from the start)
        const uint64_t before = screen->GetCommandCount();
        for (auto _ : state) screen->Move(30);
        const uint64_t perFrame = (screen->GetCommandCount() - before) / uint64_t(state.iterations());
        state.counters["commands_per_frame"] = double(perFrame);
        state.counters["ns_per_command"] =
            benchmark::Counter(double(perFrame) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
        if (!boxes.shown.empty()) state.SkipWithError("the script reported an error");
    }
    screen.reset();
    window->mpSaveData = nullptr;
    window.reset();
    gpMainWindow = nullptr;
    fakes.Restore();
}
BENCHMARK(BM_Interp10000FlowCommands)->Unit(benchmark::kMillisecond);

}  // namespace
