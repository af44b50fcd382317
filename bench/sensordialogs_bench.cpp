// The run-screen sensor dialogs' handling of the I/O manager's sensor diagnostics.
//
// DiagnosticsMessage: the electric mast dialog (the base of the sensor dialogs) handles one
// CCANSensorDiagnostics record set of six sensors (both masts, both laser receivers, the blade
// slope and the mainfall sensor), as it gets them at 40 Hz; every tenth message changes a mast's
// state, which redoes the soft keys. The dialog has no window here: what is measured is the UI
// thread's handler, without the window message that brings it. The goal is under 0.2 ms a
// message.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

std::shared_ptr<const CCANSensorDiagnostics> SixSensors(int mastState) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (int device : {49, 50, 51, 52, 30, 33}) {
    CTypicalSensorData reading(device, 0.25, 0, 0);
    if (device == 49 || device == 50) reading.SetStatus(mastState);
    diagnostics->Set(reading);
  }
  return diagnostics;
}

void DiagnosticsMessage(benchmark::State& state) {
  sensors::CElectricMastDialog dialog(sensors::CElectricMastDialog::kDialogId, nullptr);
  const std::vector<std::shared_ptr<const CCANSensorDiagnostics>> messages = {SixSensors(0), SixSensors(4)};
  size_t count = 0;
  for (auto _ : state) {
    dialog.ProcessMessage(messages[(count++ / 10) % 2]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DiagnosticsMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
