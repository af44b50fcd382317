// The sky plot from the almanac: a 12-hour PDOP graph of 250 columns over 32 GPS and 24 GLONASS
// records from cold caches (every minute's DOP worked out), and a planned constellation with its
// trails redrawn from warm caches, as each key press of the planning views does.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Kelvor/dialogs/skyplot/SkyPlotControl.h"
#include "Kelvor/dialogs/skyplot/testing/SkyPlotClock.h"
#include "bench/DialogBench.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr int kWidth = 274, kHeight = 220;  // 250 graph columns

// The fixture's 24 GPS records, 8 more in their planes a quarter turn on, and 24 GLONASS ones.
std::unique_ptr<CAlmanac> FullAlmanac() {
  std::map<int, CAlmanacRecord> records =
      ReadFixtureRecords(std::string(QUENRIX_TESTDATA_DIR) + "/skyplot/almanac-gps.wkz");
  for (int prn = 25; prn <= 32; ++prn) {
    CAlmanacRecord r = records.at(prn - 24);
    r.m_sPRN = static_cast<int16_t>(prn);
    r.m_fM0 += 1.57f;
    records[prn] = r;
  }
  for (int slot = 1; slot <= 24; ++slot) {
    CAlmanacRecord r = records.at(1);
    r.m_sPRN = static_cast<int16_t>(52 + slot);
    r.m_fSqrtA = 5050.7f;
    r.m_fInclination = 1.131f;
    r.m_fEccentricity = 0.001f;
    r.m_fOmega0 = static_cast<float>(((slot - 1) % 3) * 2.094);
    r.m_fM0 = static_cast<float>(slot * 0.785 - 3.14);
    records[r.m_sPRN] = r;
  }
  auto almanac = std::make_unique<CAlmanac>(30, 200);
  almanac->LoadRecords(records);
  return almanac;
}

struct CBenchSurface {
  CBenchSurface() {
    host::GetScreen().Resize(800, 480);
    m_hScreen = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_hMemory = ::CreateCompatibleDC(m_hScreen);
  }
  ~CBenchSurface() {
    ::DeleteDC(m_hMemory);
    ::DeleteDC(m_hScreen);
  }
  HDC m_hScreen, m_hMemory;
};

CLLH Here() {
  CLLH llh;
  llh.m_dLatitude = 39.74 * M_PI / 180;
  llh.m_dLongitude = -104.99 * M_PI / 180;
  llh.m_dHeight = 1600;
  return llh;
}

void PDOPGraphTwelveHoursColdCache(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  CSkyPlotClock clock({kFixtureWeek, 600000});
  CBenchSurface surface;
  CAlmanacManager manager("", "", 4);
  manager.SetAlmanac(FullAlmanac());
  CPDOPDrawer drawer(nullptr, &manager);
  drawer.Resize(surface.m_hScreen, kWidth, kHeight);
  HGDIOBJ old = ::SelectObject(surface.m_hMemory, drawer.GetWorkingBitmap());
  const std::vector<int> prns = skyplot::SkyPlotPRNs(true);
  for (auto _ : state) {
    manager.Rebuild();  // cold: no minute worked out yet
    drawer.Draw(surface.m_hMemory, Here(), {kFixtureWeek, 600000}, 720 * 60.0, 0, 10, prns);
    benchmark::DoNotOptimize(manager.GetDOPCacheSize());
  }
  ::SelectObject(surface.m_hMemory, old);
}
BENCHMARK(PDOPGraphTwelveHoursColdCache)->Unit(benchmark::kMillisecond);

void PlannedConstellationWarmCache(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  CSkyPlotClock clock({kFixtureWeek, 600000});
  CBenchSurface surface;
  CAlmanacManager manager("", "", 4);
  manager.SetAlmanac(FullAlmanac());
  CConstellationDrawer drawer(nullptr, &manager);
  drawer.Resize(surface.m_hScreen, kWidth, kHeight);
  HGDIOBJ old = ::SelectObject(surface.m_hMemory, drawer.GetWorkingBitmap());
  const std::vector<int> prns = skyplot::SkyPlotPRNs(true);
  drawer.DrawPlanned(surface.m_hMemory, Here(), {kFixtureWeek, 600000}, prns, 10);  // warms the cache
  for (auto _ : state) {
    drawer.DrawPlanned(surface.m_hMemory, Here(), {kFixtureWeek, 600000}, prns, 10);
    benchmark::ClobberMemory();
  }
  ::SelectObject(surface.m_hMemory, old);
}
BENCHMARK(PlannedConstellationWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace
