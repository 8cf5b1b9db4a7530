// The window at full speed: one tick of its cycle timer (a cycle with every
// turn noted for the inspector, the redraw of the whole picture into the
// back buffer and its copy to the screen) on the offscreen platform, over a
// match of the examples that fills the large arena.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "files/program_loader.h"
#include "window/untMain.h"

namespace {

void BM_WindowTickFullSpeed(benchmark::State& state) {
  tavik::TfrmMain frm([](QWidget*, const QString&) {});
  frm.show();
  for (const char* name : {"breeder", "flood", "hunter", "phalanx", "rover", "turret"})
    tavik::LoadProgram(frm.Game(), std::string(TAVIK_SOURCE_DIR) + "/examples/" + name + ".prg");
  frm.FixedSeed = 5;
  frm.StartMatch();
  frm.SetCycleInterval(10);
  for (int i = 0; i < 300; ++i) frm.tmrMainTimer();  // the arena filled
  for (auto _ : state) {
    frm.tmrMainTimer();
    benchmark::DoNotOptimize(frm.BackBuffer.constBits());
  }
}
BENCHMARK(BM_WindowTickFullSpeed)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
