// The valve calibration pages' work on the UI thread.
//
// LimitsReading: one blade-angle reading of a 100 Hz feed on the limits page while it measures an
// extent: the angle taken from the I/O manager's sensor diagnostics, shown, and added to the
// running average (the readings never settle, so the page stays measuring). The page has no
// window here: what is measured is the UI thread's handler. The goal is under 0.2 ms a reading.
//
// SpeedGainWrite: one write of the valve speed dialog while the slider is held at key repeat: the
// slider value turned into its gain and stored in the settings store. Reported, no goal.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "Kelvor/dialogs/valves/ValveCalibrationLimits.h"
#include "Kelvor/dialogs/valves/ValveSpeedDialog.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

class CQuietPage : public valves::ILimitsPage {
 public:
  void SetTexts(const std::string&, const std::string&, const std::string&) override {}
  void ShowElevationRow(bool) override {}
  void ShowAngle(const std::string& text) override { m_strAngle = text; }
  void ShowMeasuring(bool) override {}
  void PublishSaveEvent(int) override {}
  int ShowBox(const calibration::MessageTexts&) override { return 1; }
  void ShowSensorError(bool) override {}
  std::optional<double> ReadElevation() override { return 0.0; }
  void PublishDrive(const CValveDriveEntry&, DWORD) override {}
  void StorePivotDistance(double) override {}
  void EndPage(int) override {}
  std::string m_strAngle;
};

std::shared_ptr<const CCANSensorDiagnostics> SlopeReading(double radians, DWORD now) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  CTypicalSensorData reading(30, radians, 0, 0);
  reading.SetStatus(0);
  reading.SetTimeStamp(now);
  diagnostics->Set(reading);
  return diagnostics;
}

void LimitsReading(benchmark::State& state) {
  valves::CLimitsSetup setup;
  setup.m_nValveCode = valves::kTiltOrRightValve;
  setup.m_bDozerKind = true;
  setup.m_dSettleVariance = 1e-12;
  CQuietPage page;
  valves::CValveCalibrationLimits limits(setup, page);
  DWORD now = 0;
  limits.Start(now);
  limits.OnReading(0.01, now);
  limits.OnTick(now += 100);
  limits.OnOK(now);
  limits.OnOK(now);
  if (limits.GetState() != 3) {
    state.SkipWithError("the page is not measuring");
    return;
  }
  const std::shared_ptr<const CCANSensorDiagnostics> feed[] = {SlopeReading(0.01, 0), SlopeReading(0.2, 0)};
  size_t count = 0;
  for (auto _ : state) {
    // The reading's own time stamp stays young: the page measures "now" against it.
    limits.OnReading(valves::ReadLimitsAngle(*feed[count++ % 2], 30, 0), now);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LimitsReading)->Unit(benchmark::kMicrosecond);

void SpeedGainWrite(benchmark::State& state) {
  store::CKeyID<double> key;
  key.Initialise(store::GetAppSettings(), "Machine.GNC.GlobalMasterGainLift",
                 store::MakeKeyAttributes(1.0, 0.0, 10.0, 0.0, 10.0));
  int value = 50;
  for (auto _ : state) {
    value = value == 100 ? 1 : value + 1;
    key.SetValue(valves::SliderToGain(value), nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpeedGainWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
