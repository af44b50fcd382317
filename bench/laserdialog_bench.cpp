// The laser dialog's live strikes: two receivers at 20 Hz, each strike taken on the UI thread
// and its strike display repainted before the next one is handed over. The goal is under 1 ms of
// UI thread a strike (a frame at 20 Hz is 50 ms, so a strike drawn within its own handling is
// drawn within one frame of its arrival).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Kelvor/dialogs/sensors/LaserDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"

namespace {

void BM_LaserDialogLiveStrikes(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry{2};
  DeclareVerticalGuidanceSettingsKeys();
  {
    const CVerticalGuidanceSettings guidance;
    store::CChangeSet changes;
    guidance.SetLeftSensorType(3, &changes);  // laser receivers on both sides
    guidance.SetRightSensorType(3, &changes);
    guidance.SetVerticalGuidanceMethod(9, &changes);
  }
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 4);
  for (const CRegEntryID* id : {&regid::Dimensions::LeftMastType, &regid::Dimensions::RightMastType,
                                &regid::Dimensions::CurrentLeftMastType, &regid::Dimensions::CurrentRightMastType})
    registry.SetByte(ESection::eDimensions, *id, 1);
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  for (int mast : {sensors::CLaserDialog::kLeftMast, sensors::CLaserDialog::kRightMast})
    records->m_states[mast] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  {
    sensors::CLaserDialog dialog(screen.GetWindow());
    const bench_dialogs::CInsideModal strikes([&](CQM_SoftkeyPropertySheet&) {
      int n = 0;
      for (auto _ : state) {
        // Left and right receivers in turn, each moving a few millimetres a strike.
        const bool left = (n & 1) == 0;
        const double metres = 0.001 * ((n / 2) % 50) - 0.025;
        dialog.ProcessMessage(std::make_shared<const CRawLaserStrike>(
            metres, left ? sensors::CLaserDialog::kLeftReceiver : sensors::CLaserDialog::kRightReceiver));
        CLaserStrikeControl& control = left ? dialog.GetLeftStrikeControl() : dialog.GetRightStrikeControl();
        ::UpdateWindow(control.m_hWnd);
        ++n;
      }
    });
    strikes.Arm();
    dialog.DoModal();
  }
  SetMachineDeviceServices(nullptr);
}
BENCHMARK(BM_LaserDialogLiveStrikes)->Unit(benchmark::kMicrosecond);

}  // namespace
