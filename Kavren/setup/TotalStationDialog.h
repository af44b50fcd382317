#pragma once
// "ZWJ": the total-station dialog. It shows the instrument's state and status text, its battery
// and external power, and the tracked target; its soft keys start and stop tracking, change the
// tracked mast on a two-mast paver, open the target IDs and, on a kerb-and-gutter machine, start
// the search for the machine orientation. It speaks to the instrument's handler only over the
// bus. The answers to its requests go to one request handler that lives for the program, so an
// answer that comes after the dialog closed is still taken and a pending request is remembered
// between openings. UI thread only.

#include <functional>
#include <memory>
#include <string>

class CWnd;
class CRequest;
class CTamsoInfo;

namespace kavren::setup {

// The power and radio fields of the instrument's status record as the dialog reads them.
struct CTamsoPowerStatus {
  int m_nExternalPowerState = 0;  // 1 in use, 2 not available, anything else not in use
  int m_nExternalPowerLevel = 6;  // 0..6
  int m_nBatteryPercent = 101;    // above 100: not available
  int m_nMachineRadioState = 0;   // 1: the machine radio needs checking
};
CTamsoPowerStatus ReadPowerStatus(const CTamsoInfo& info);

// The battery text ("N/A" above 100 %) and the external-power text.
std::string BatteryText(int percent);
std::string ExternalPowerText(int state, int level, const std::string& previous);

// The daily measure-up agreement check a kerb-and-gutter machine's start runs first. Without a
// registered check the start goes on and the missing check is logged.
void SetDailyMeasureupCheck(std::function<bool()> check);

// The one request handler: the pending request, if any.
std::shared_ptr<const CRequest> GetPendingTotalStationRequest();
// The program's exit (after the UI has gone): the request handler and its pending request go.
void DestroyTotalStationRequestHandler();

// The run screen's "ZWJ" soft key.
int ShowTotalStationDialog(CWnd* parent = nullptr);

}  // namespace kavren::setup
