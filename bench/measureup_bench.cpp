// The total-station measure-up's centre of rotation: a swing of 2000 readings (20 Hz, 100 s:
// four sweeps of 250 degrees back and forth on a 3 m circle) through the page's reading path,
// which refits the circle to every point it keeps. The goal is under 1 ms of UI thread a
// reading.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "devices/sensors/QYJSensorData.h"

namespace {

std::vector<CQYJSensorData> Swing(int count) {
  std::vector<CQYJSensorData> readings(count);
  const double step = 4 * 250.0 / count * kPi / 180;
  for (int i = 0; i < count; ++i) {
    const int perSweep = count / 4;
    const int sweep = i / perSweep, at = i % perSweep;
    const double heading = (sweep % 2 ? perSweep - at : at) * step;
    readings[i].SetStatus(0);
    readings[i].m_nStatusCode = 12;
    readings[i].m_target = {100 + 3 * std::sin(heading), 200 + 3 * std::cos(heading), 50};
  }
  return readings;
}

void CentreOfRotationSwing(benchmark::State& state) {
  const std::vector<CQYJSensorData> readings = Swing(2000);
  measureup::CCORQYJMeasureUpEntry entry("Center of Rotation Measurements", "%1 %2");
  for (auto _ : state) {
    entry.Reset();
    int percent = 0;
    std::string failure, status, action;
    for (const CQYJSensorData& reading : readings)
      benchmark::DoNotOptimize(entry.ProcessQYJReading(&reading, &percent, &failure, &status, &action));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(readings.size()));
}
BENCHMARK(CentreOfRotationSwing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
