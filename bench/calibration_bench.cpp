// The live angle read-outs of the blade sensor calibration pages.
//
// FourSensorReadOut: one CCANSensorDiagnostics record set of the four calibratable sensors
// (mainfall, blade slope, blade pitch, blade rotation), as the I/O manager publishes it at 40 Hz,
// handled by the four single-sensor dialogs' handlers, each taking its sensor's reading and
// formatting its read-out (value and unit with its glyph). The dialogs have no window here: what
// is measured is the UI thread's handling without the window message that brings it. The goal
// is under 0.2 ms a reading.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/calibration/IndividualSensorCalDialog.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

std::shared_ptr<const CCANSensorDiagnostics> FourSensors(double value) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (int device : {33, 30, 31, 47}) diagnostics->Set(CTypicalSensorData(device, value, 0, 0));
  return diagnostics;
}

void FourSensorReadOut(benchmark::State& state) {
  CMachineTestRegistry registry(23);  // a dozer
  std::vector<std::unique_ptr<calibration::CIndividualSensorCalDialog>> dialogs;
  for (auto make : {calibration::MakeMainfallVariant, calibration::MakeBladeSlopeVariant,
                    calibration::MakeBladePitchVariant, calibration::MakeRotationVariant})
    dialogs.push_back(std::make_unique<calibration::CIndividualSensorCalDialog>(make(), nullptr));
  const std::vector<std::shared_ptr<const CCANSensorDiagnostics>> messages = {FourSensors(0.0123),
                                                                              FourSensors(-0.0456)};
  std::string value, unit;
  size_t count = 0;
  for (auto _ : state) {
    const auto& message = messages[count++ % 2];
    for (const auto& dialog : dialogs) {
      dialog->ProcessMessage(message);
      const auto reading =
          std::dynamic_pointer_cast<const CTypicalSensorData>(message->Get(dialog->GetVariant().m_nDevice));
      calibration::CIndividualSensorCalDialog::FormatReading(dialog->GetVariant().m_nDevice, reading->m_dValue, &value,
                                                             &unit);
    }
    benchmark::DoNotOptimize(value);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FourSensorReadOut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
