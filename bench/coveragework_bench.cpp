// Coverage mapping while the machine works, on a grid file of 1,000,000 compaction cells of
// 34 cm (10,000 blocks, all made and written beforehand): a position turned into its swath (10 m across, 4 m
// along, one a second along a straight lane) and its cells written, blocks loaded from the file
// as the swaths reach them and written back once idle, as the coverage processor does it, with 0 and with 3 tracking
// update iterators that are drained after each position as the renderer drains them; and the
// renderer painting a 1024 × 768 plan view of the grid, its first picture and a full repaint,
// at 0.34 m a pixel (the whole grid, whole blocks) and at 0.1 m a pixel (cell by cell).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/CoverageRenderer.h"
#include "Kelvor/coverage/RenderingIterators.h"
#include "Kelvor/coverage/Swath.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RenderingContext.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kCellsPerSide = 1000;  // 1,000,000 cells
constexpr int kCell = 34;
constexpr double kGridMetres = kCellsPerSide * kCell / 100.0;

// A compaction map file in a temporary folder with every block made and written, attached to
// the file manager. Block writes run at once on the writing thread, or, apart, on a worker
// thread of the bench's own as the program's shared worker runs them.
struct SMappedGrid {
  SMappedGrid() {
    host::SetSystemRoot(host::testing::MakeTemporaryFolder("coverage-work-bench"));
    registry.SetByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode, 6);
    auto made = CreateGridModel(6, kCell, 10);
    made->SetJobPublisher([](CThreadedJob* job) {
      job->Run();
      delete job;
    });
    made->Create(L"\\bench.zxq", L"bench");
    int b = 0;
    for (int by = 0; by < kCellsPerSide / 10; ++by)
      for (int bx = 0; bx < kCellsPerSide / 10; ++bx) {
        made->SetKZQCell(400, 20, 1, kNoValue, kNoValue, 0, {bx * 340 + 17, by * 340 + 17});
        if (++b % 20 == 0) made->FlushAll();
      }
    made->FlushAll();
    made->SetJobPublisher([this](CThreadedJob* job) {
      if (!apart) {
        job->Run();
        delete job;
        return;
      }
      std::lock_guard<std::mutex> guard(lock);
      jobs.push_back(job);
      wake.notify_one();
    });
    grid = made.get();
    files.AttachGrid(std::move(made), 6);
  }
  CDrivenTickClock clock{10000};
  CMachineTestRegistry registry{32};
  CCoverageFileManager files;
  CGridModel* grid = nullptr;
  ~SMappedGrid() {
    files.Close(false);
    {
      std::lock_guard<std::mutex> guard(lock);
      stop = true;
      wake.notify_one();
    }
    if (worker.joinable()) worker.join();
  }
  void WriteApart() {
    apart = true;
    worker = std::thread([this] {
      std::unique_lock<std::mutex> guard(lock);
      for (;;) {
        wake.wait(guard, [this] { return stop || !jobs.empty(); });
        if (jobs.empty()) return;
        CThreadedJob* job = jobs.front();
        jobs.pop_front();
        guard.unlock();
        job->Run();
        delete job;
        guard.lock();
      }
    });
  }
  bool apart = false;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<CThreadedJob*> jobs;
  bool stop = false;
  std::thread worker;
};

// The view of `width` × `height` pixels at `metresPerPixel` with its lower left corner at the
// grid's origin.
struct SView {
  SView(int width, int height, double metresPerPixel) {
    screen.SetScreenRect({0, 0, width, height});
    screen.SetUnitsPerPixel(static_cast<int32_t>(metresPerPixel * 10000));
    screen.SetOrigin(space.WorldToInteger(0, height * metresPerPixel));
  }
  std::shared_ptr<const CRenderingContext> Context(int width, int height) const {
    return std::make_shared<const CRenderingContext>(1, std::make_shared<CRenderingSurface>(nullptr, width, height),
                                                     width, height, space, screen, false, 0, 0);
  }
  CIntegerSpace space;
  CViewportTransform screen;
};

// state.range(0): update iterators; range(1): 1 when the block writes run apart from the timed
// thread, as on the program's worker.
void BM_PositionToCells(benchmark::State& state) {
  SMappedGrid map;
  if (state.range(1)) map.WriteApart();
  const SView view(1024, 768, 0.1);
  std::vector<std::unique_ptr<CRenderingUpdateIterator>> iterators;
  for (int i = 0; i < state.range(0); ++i) {
    iterators.push_back(std::make_unique<CRenderingUpdateIterator>());
    SGridPoint min, max;
    iterators.back()->TakeChangedBlockExtent(&min, &max);  // tracking from now on
  }
  SSwathSettings settings;
  settings.m_nMapType = 6;
  settings.m_bCompactor = true;
  settings.m_dMinimumDistance = 0.25;
  CSwathBuilder builder(settings);
  SSwathCompaction compaction{500, 20, 0};
  DWORD time = map.clock.Now();
  double y = 1;
  int64_t positions = 0, cells = 0;
  const auto step = [&] {
    map.clock.Advance(1000);
    time += 1000;
    y += 4;
    if (y > kGridMetres - 5) y = 1;  // the jump back is a gap: that position starts anew
    CCompactorMachinePosition position(time);
    position.LeftPosition = {100, y, 50};
    position.RightPosition = {110, y, 50};
    position.CentrePosition = {105, y, 50};
    std::unique_ptr<SSwathRecord> record = builder.BuildSwath(position, nullptr, *map.grid, &compaction);
    if (record && record->m_pCells) {
      ApplySwath(map.files, *record, settings);
      map.grid->FlushIdleBlocks(false);  // the processor's idle pass: blocks untouched for 3 s go to the file
      ++cells;
    }
    builder.Recycle(std::move(record));
    for (auto& it : iterators) {
      if (!it->BeginUpdates(map.grid, CRenderingIterator::eCellPass, view.screen, view.space)) continue;
      RECT rect;
      do benchmark::DoNotOptimize(it->GetCellRect(&rect));
      while (it->Next(view.screen, view.space));
      it->Reset();
    }
  };
  for (int i = 0; i < 10; ++i) step();  // the first swaths: the iterators' and the builder's room
  const auto before = bench_heap::HeapAllocations();
  for (auto _ : state) {
    step();
    ++positions;
  }
  state.counters["allocations_per_position"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(positions);
  state.counters["swaths_written"] = static_cast<double>(cells);
}
BENCHMARK(BM_PositionToCells)
    ->Args({0, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({3, 1})
    ->ArgNames({"update_iterators", "writes_apart"})
    ->Unit(benchmark::kMicrosecond);

// state.range(0): tenths of a millimetre a pixel; range(1): 1 for the repaint of a view already
// painted, 0 for the first picture of a new renderer.
void BM_RendererPicture(benchmark::State& state) {
  SMappedGrid map;
  const double metresPerPixel = static_cast<double>(state.range(0)) / 10000;
  const SView view(1024, 768, metresPerPixel);
  const auto paintAll = [](CCoverageRenderer& renderer) {
    int turns = 0;
    while (renderer.HasPendingWork() && turns < 10000000) {
      renderer.PaintTurn();
      ++turns;
    }
    return turns;
  };
  auto renderer = std::make_unique<CCoverageRenderer>(nullptr);
  renderer->ReloadScales();
  if (state.range(1)) {
    renderer->ProcessMessage(view.Context(1024, 768));
    paintAll(*renderer);
  }
  int64_t turns = 0;
  for (auto _ : state) {
    if (!state.range(1)) {
      state.PauseTiming();
      renderer = std::make_unique<CCoverageRenderer>(nullptr);
      renderer->ReloadScales();
      state.ResumeTiming();
    }
    renderer->ProcessMessage(view.Context(1024, 768));
    turns += paintAll(*renderer);
  }
  state.counters["turns_per_picture"] = static_cast<double>(turns) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RendererPicture)
    ->Args({3400, 0})
    ->Args({3400, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->ArgNames({"units_per_pixel", "repaint"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
