#pragma once
// CUpgradeFirmwareSession: what the upgrade dialog does with one chosen firmware file, apart from
// its windows: which devices on the bus the file fits, the warnings to show before the upgrade,
// the request it publishes, the progress and the outcome it follows, and how Esc, removing the
// storage card and switching off end it.
//
// While an upgrade runs, nobody but this session can show its outcome, so Esc does not end it:
// it asks the device's handler to cancel (update kind 0) and the session waits for the final
// status. No request goes out while automatic control is engaged; the session says why.
//
// UI thread only; it talks to the I/O manager thread only through requests, updates and
// responses.

#include <memory>
#include <string>
#include <vector>

#include "devices/firmware/FirmwareFileCatalogue.h"
#include "devices/firmware/FirmwareUpgradeOutcome.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/FirmwareUpgradeRequest.h"

namespace firmware {

// What the operator is to confirm before an upgrade starts.
struct CUpgradeWarnings {
  int m_nMonitorVariant = -1;        // 0 KJ205, 1 KJ225 monitor; -1 none
  bool m_bDisconnectOthers = false;  // 20340 "Disconnect all %1 sensors except ..."
  std::string m_strFamily;           // %1 of 20340 and 20375
  CVersionWarning m_version;
};

class CUpgradeFirmwareSession {
 public:
  // The request's update kinds.
  static constexpr LONG kUpdateCancel = 0;
  static constexpr LONG kUpdateAbort = 1;
  // Why no upgrade starts while automatic control is engaged.
  static constexpr const char* kAutomaticControlText =
      "Automatic control is engaged. Switch every side to manual before upgrading firmware.";

  explicit CUpgradeFirmwareSession(CFirmwareFileEntry entry);

  const CFirmwareFileEntry& GetEntry() const { return m_entry; }
  bool IsLoaderFile() const { return IsLoaderKind(m_entry.m_nKind); }
  // 20339 (loader) or 20350 (application).
  UINT GetInstructionText() const { return IsLoaderFile() ? 20339 : 20350; }

  // The device information the I/O manager answered: the devices the file fits.
  void SetDevices(const std::vector<CDeviceHandlerConnectionInfo>& records);
  const std::vector<CDeviceHandlerConnectionInfo>& GetDevices() const { return m_vecDevices; }
  // A row's text: the device's name, a tab and its version (empty after a successful upgrade).
  std::string GetRowText(size_t index) const;
  void ClearDevices() { SetDevices({}); }

  // What to warn about before upgrading the listed device; logs the version warning.
  CUpgradeWarnings GetWarnings(size_t index) const;
  // Publishes the request for the listed device; false (and the operator's text in *refusal)
  // while automatic control is engaged, or when the index is not a listed device.
  bool Start(size_t index, std::string* refusal);

  // A response: true when it was for the running upgrade. Updates the progress; a status other
  // than 13 is final: logs the outcome and resumes the J1939 stacks.
  bool OnResponse(DWORD requestId, LONG status, DWORD progress);
  // Esc: true when the dialog may end now; while an upgrade runs it asks for the cancel instead.
  bool OnEscape();
  // The toolkit's power-off notice, or the progress window ending with result 3: aborts.
  void OnPowerOff();
  // A storage-card event: true when the dialog should close (card removed with no upgrade
  // running, while its file comes from the card); a running upgrade from the card is cancelled.
  bool OnStorageCardEvent(int state);

  bool IsRunning() const { return m_pRequest && !m_bFinished; }
  bool IsFinished() const { return m_bFinished; }
  bool IsCancelled() const { return m_bCancelled; }
  bool IsCancelRequested() const { return m_bCancelRequested; }
  DWORD GetProgress() const { return m_dwProgress; }
  LONG GetFinalStatus() const { return m_lFinalStatus; }
  const std::shared_ptr<const CFirmwareUpgradeRequest>& GetRequest() const { return m_pRequest; }

 private:
  const CSoftwareVersion& InstalledVersion(const CDeviceHandlerConnectionInfo& device) const;
  const CSoftwareVersion& RequiredVersion(const CDeviceHandlerConnectionInfo& device) const;

  CFirmwareFileEntry m_entry;
  std::vector<CDeviceHandlerConnectionInfo> m_vecDevices;
  std::vector<bool> m_vecUpgraded;
  std::shared_ptr<const CFirmwareUpgradeRequest> m_pRequest;
  size_t m_uTarget = 0;
  DWORD m_dwProgress = 0;
  LONG m_lFinalStatus = -1;
  bool m_bFinished = false;
  bool m_bCancelled = false;
  bool m_bCancelRequested = false;
};

}  // namespace firmware
