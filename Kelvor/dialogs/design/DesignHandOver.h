#pragma once
// The steps of handing a design over to the navigation processor that need no window: machine
// positions suspended and the queued and kept ones dropped, every threaded module brought to its
// wait, the unload notification published, and the wait until the modules have dealt with the
// old design's messages; and what the dialogs ask of the application (registered at start-up).
//
// Position delivery, once suspended here, is resumed by Resume or at the latest when the object
// goes, so that no way out of a hand-over leaves the machine without positions.

#include <functional>

#include "host/win/WinTypes.h"

namespace design {

struct SDesignDialogServices {
  // Whether a module still has a design-related message queued; none: never.
  std::function<bool()> m_designMessagesPending;
  // The settings listeners told of a design change (the reason: 0 automatic, 1 deselected or
  // operator's choice).
  std::function<void(int reason)> m_notifySettingsChanged;
};
void SetDesignDialogServices(SDesignDialogServices services);
const SDesignDialogServices& GetDesignDialogServices();
void NotifyDesignSettingsChanged(int reason);

class CDesignHandOver {
 public:
  static constexpr DWORD kModuleWaitMs = 2000;
  static constexpr DWORD kUnloadTimeoutMs = 5000;
  static constexpr DWORD kPendingPollMs = 100;
  static constexpr DWORD kPendingLimitMs = 10000;
  static constexpr LONG kUnloadNotification = 0;
  static constexpr LONG kUnloadedReply = 1;

  CDesignHandOver() = default;
  ~CDesignHandOver() { Resume(); }
  CDesignHandOver(const CDesignHandOver&) = delete;
  CDesignHandOver& operator=(const CDesignHandOver&) = delete;

  // Positions suspended and dropped (queued and kept).
  void SuspendPositions();
  // SuspendPositions, the modules brought to their wait (at most 2000 ms; the late ones are
  // logged by name), then the unload notification (id 0, 5000 ms).
  void Begin();
  // Polls every 100 ms until no design-related message is queued; false (logged) when some still
  // are after 10 s.
  bool WaitForDesignMessages();
  void Resume();
  bool IsSuspended() const { return m_bSuspended; }

 private:
  bool m_bSuspended = false;
};

// The kept latest machine position is dropped, so that screens see none until a new one comes.
void ClearCachedMachinePosition();

}  // namespace design
