// Time to draw one frame of the window picture into the back buffer, the
// work the window does after every cycle of a visible match (every 10 ms at
// full speed): a full arena of machines, with 30 programs in the ranked
// standings, in the large look (1,600 machines) and the small one (400).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

#include "core/game_state.h"
#include "core/random.h"
#include "view/scene.h"

namespace tavik {
namespace {

// Every cell taken, by 30 programs, each machine facing its own way; a few
// programs have no machines left, so their rows are highlighted.
std::unique_ptr<TGameState> FullMatch(int grid) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, grid);
  for (int k = 1; k <= kMaxPrograms; ++k) {
    S->Programs[k].Name.Assign("Program" + std::to_string(k));
    S->Programs[k].Color = S->Palette[k];
    S->Programs[k].MaxGeneration = 100 * k;
  }
  S->ProgramCount = kMaxPrograms;
  TRandom rng;
  rng.Seed(1);
  for (int Y = 1; Y <= grid; ++Y) {
    for (int X = 1; X <= grid; ++X) {
      const int owner = 1 + static_cast<int>(rng.Below(kMaxPrograms - 5));
      S->Arena(X, Y) = TCell{0, 0, static_cast<std::uint8_t>(owner),
                            static_cast<std::uint8_t>(1 + rng.Below(4)), 1, 0, 0, 1};
      S->Arena.Place(TArena::Index(X, Y), S->Programs[owner]);
      ++S->LiveCount[owner];
    }
  }
  S->CycleCount = 12345;
  return S;
}

void BM_DrawScene(benchmark::State& state) {
  const auto S = FullMatch(static_cast<int>(state.range(0)));
  QImage buffer(716, 533, QImage::Format_RGB32);
  const TSceneLayout layout{{16, 432, 48, 464},  {64, 432, 96, 464},   {112, 432, 144, 464},
                            {160, 432, 192, 464}, {160, 432, 192, 464}, {208, 432, 240, 464},
                            {256, 432, 288, 464}, {416, 56},            {416, 96},
                            {416, 136},           {416, 176},           {416, 216},
                            716,                  533};
  TSceneRenderer renderer(buffer, TScenePictures::Load(), layout);
  TSession shown;
  SelectLook(shown, S->GridSize);
  shown.Running = 1;
  shown.ElapsedSeconds = 67;
  for (auto _ : state) {
    renderer.Draw(*S, shown, 533);
    benchmark::DoNotOptimize(buffer.constBits());
  }
  state.counters["machines"] = static_cast<double>(S->GridSize * S->GridSize);
}
BENCHMARK(BM_DrawScene)->Arg(kLargeGrid)->Arg(kSmallGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts need an application, not a display
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
