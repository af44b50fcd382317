// The GNSS dialog's live values: the sensor diagnostics that come with the receivers' positions
// (10 Hz), each taken on the UI thread and the dialog repainted before the next one is handed
// over. The goal is under 0.2 ms of UI thread a message.

#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/dialogs/sensors/GPSDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

void BM_GPSDialogLiveValues(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry{23};
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  for (int mast : {sensors::CElectricMastDialog::kLeftMast, sensors::CElectricMastDialog::kRightMast})
    records->m_states[mast] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  {
    sensors::CGPSDialog dialog(screen.GetWindow());
    const bench_dialogs::CInsideModal live([&](CQM_SoftkeyPropertySheet& sheet) {
      int n = 0;
      for (auto _ : state) {
        // The masts' readings move a little and change state now and then, as a receiver's do.
        auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
        for (int mast : {sensors::CElectricMastDialog::kLeftMast, sensors::CElectricMastDialog::kRightMast}) {
          CTypicalSensorData reading(mast, 0.3 + 0.001 * (n % 20), 0, 0);
          reading.SetStatus((n / 50) % 2);
          diagnostics->Set(reading);
        }
        dialog.ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics));
        ::UpdateWindow(sheet.m_hWnd);
        ++n;
      }
    });
    live.Arm();
    dialog.DoModal();
  }
  SetMachineDeviceServices(nullptr);
}
BENCHMARK(BM_GPSDialogLiveValues)->Unit(benchmark::kMicrosecond);

}  // namespace
