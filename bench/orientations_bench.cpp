// The live read-outs of the KV655 sensor orientation page.
//
// FiveArmSensorReadOut: one CCANSensorDiagnostics record set of the five arm sensors (boom, VA
// boom, stick, bucket linkage, bucket tilt), as the I/O manager publishes it at 40 Hz, handled
// by the orientation page of a machine with a two-piece boom: each of its four rows takes its
// sensor's reading, its age and its orientation and formats the angle. The page has no window
// here: what is measured is the UI thread's handling without the window message that brings it.
// The goal is under 0.2 ms a reading.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/excavator/ExcavatorCalibrationMenu.h"
#include "Kelvor/dialogs/excavator/KV655CalibrationDialogs.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

// Stamped with the program tick, which the benchmark holds still.
std::shared_ptr<const CCANSensorDiagnostics> FiveSensors(double value) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (int device : {36, 37, 39, 41, 42}) {
    CTypicalSensorData reading(device, value, 0, 0);
    reading.SetTimeStamp(GetCurrentTickCount());
    diagnostics->Set(reading);
  }
  return diagnostics;
}

void FiveArmSensorReadOut(benchmark::State& state) {
  CDrivenTickClock clock;             // the tick stands still: the records stay live for the whole run
  CMachineTestRegistry registry(25);  // an excavator
  WriteStoreInt("Machine.Application.Hex.VABoomType", 1);
  if (!excavator::HasTwoPieceBoom()) state.SkipWithError("no two-piece boom");
  excavator::CKV655SensorDirectionsDialog page(nullptr);
  const std::vector<std::shared_ptr<const CCANSensorDiagnostics>> messages = {FiveSensors(0.4123),
                                                                              FiveSensors(-1.0456)};
  size_t count = 0;
  for (auto _ : state) {
    page.ProcessMessage(messages[count++ % 2]);
    benchmark::DoNotOptimize(page.GetReadingText(3));
    benchmark::ClobberMemory();
  }
  if (page.GetReadingText(1) == "N/A") state.SkipWithError("the VA boom row shows no reading");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FiveArmSensorReadOut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
