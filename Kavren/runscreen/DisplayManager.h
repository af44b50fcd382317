#pragma once
// The paving run screen: the toolkit's display manager with seven screens, a status bar along
// the bottom of the display area carrying the travel-direction icon, and three soft keys of its
// own: the travel direction (pavers only, F2), the design offsets (F5, only while a design is
// loaded) and the total station (F6). The direction key's label and the icon follow the newest
// positioning result. The main window makes it, forwards its bus messages to it and calls Update
// every 500 ms. UI thread only.
//
// The grade program's display manager (Kelvor/runscreen/DisplayManager.h) is another: its screens
// and soft keys follow the machine type, the guidance method and the sensors, with long presses and
// the 2D excavator laser mode. The two share the toolkit's base (SharedLib/ui/DisplayManager.h).

#include <cstdint>
#include <memory>
#include <string>

#include "Kavren/bus/PavingPositionPayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/SystemMonitorPayloads.h"
#include "SharedLib/ui/DisplayManager.h"

class CActionMessageWindow;
class CBeeper;
class CSBE_DirectionIcon;
class CSystemSnapCompressionCompleteMessage;

namespace kavren {

class CKavrenStatusBar;

// What the soft keys open: the dialogs belong to the setup library above this one, which the
// program registers at start-up. Until then a key's action is logged as lost.
class CRunScreenDialogs {
 public:
  virtual ~CRunScreenDialogs() = default;
  // The vertical and horizontal design offsets, modal.
  virtual void RunDesignOffsetsDialog() = 0;
  // The total station's dialog, modal.
  virtual void RunTotalStationDialog() = 0;
};

// What a screen snap needs of the program shell: its beeper for the card box, and the message
// publish counters made when they do not exist yet.
class CScreenSnapServices {
 public:
  virtual ~CScreenSnapServices() = default;
  virtual CBeeper* GetSnapBeeper() { return nullptr; }
  virtual void EnsurePublishCounters() {}
};

class CDisplayManager : public CQM_DisplayManager {
 public:
  static constexpr int kScreenCount = 7;
  static constexpr int kStatusBarHeight = 16;
  static constexpr UINT kDirectionKey = 20665;
  static constexpr UINT kOffsetsKey = 387;
  static constexpr UINT kTotalStationKey = 20068;
  static constexpr int kDirectionPosition = 1;
  static constexpr int kOffsetsPosition = 4;
  static constexpr int kTotalStationPosition = 5;
  static constexpr int kSimpleUIEventDirection = 9;
  static constexpr DWORD kPositionMaxAgeMs = 1000;
  enum EDirection : int32_t { eForward = 0, eReverse = 1, eUnknown = 2 };

  // Reads Machine.MachineType (the direction key is a paver's) and the status bar's colour.
  CDisplayManager(CWnd* mainWindow, bool delayPanel, CRunScreenDialogs* dialogs);
  ~CDisplayManager() override;

  // Every 500 ms: the travel direction from the newest positioning result, then the screen.
  virtual void Update();
  // A configuration-change code for the current screen's windows and the status bar.
  virtual void OnIntegerNotification(int code);
  void SoftkeyReleased(int position) override;
  virtual void OnGuidableLine(std::shared_ptr<const CGuidableLine> message);
  virtual void OnNavigationParameters(std::shared_ptr<const CNavigationParameters> message);
  virtual void OnConfigurationChange(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message);

  // Results of SaveScreenSnap.
  static constexpr int kSnapSaved = 0;
  static constexpr int kSnapNoCard = 1;  // or the operator cancelled
  static constexpr int kSnapNoSpace = 2;
  static constexpr int kSnapWriteFailed = 3;
  static constexpr int kSnapNoWindow = 4;
  static constexpr DWORD kSnapMessageMinimumMs = 1000;

  // Saves a picture of the screen with its description on the data card and starts a system
  // snapshot beside it; the message publish counters stay frozen at this moment until the
  // snapshot is complete. A manual snap shows "Saving Screen Snap" until then; an automatic one
  // goes to the automatic-snap folder without a message. With `askForCard` a missing data card
  // is asked for. kSnapSaved, or the reason nothing was saved (the counters then record on).
  int SaveScreenSnap(const std::string& name, const std::string& text, bool automatic, bool askForCard);
  // The system snapshot is complete: "Saving Screen Snap" goes (after its minimum time) and the
  // counters record again.
  virtual void OnSnapCompressionComplete(std::shared_ptr<const CSystemSnapCompressionCompleteMessage> message);
  bool IsSnapMessageShown() const { return m_pSnapMessage != nullptr; }
  // The folder the snaps go to: the data card.
  static std::string GetSnapFolder();
  // Kept, not owned; null: no beeper, the counters as they are.
  void SetSnapServices(CScreenSnapServices* services) { m_pSnapServices = services; }

  // Puts the three keys into their row slots as they are wanted now and labels them.
  void RelabelSoftkeys();

  int32_t GetTravelDirection() const { return m_nTravelDirection; }
  // Tests: the direction word for a value; values other than 0 and 1 are "Unknown".
  static const char* DirectionWord(int32_t direction);
  CKavrenStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
  const CSBE_DirectionIcon* GetDirectionIcon() const { return m_pDirectionIcon; }
  bool IsDesignLoaded() const;
  // Tests only: a travel direction of any value, to show how labelling treats it.
  void SetTravelDirectionForTest(int32_t direction) { m_nTravelDirection = direction; }

  // The screen the run screen shows now, for any thread; -1 while no display manager lives.
  static int GetShownScreen();
  void OnScreenSelected() override;

 private:
  void PlaceKey(const std::shared_ptr<CQM_SoftkeyButton>& key, int position, bool wanted);
  void RedrawStatusBar();

  CRunScreenDialogs* m_pDialogs;
  CScreenSnapServices* m_pSnapServices = nullptr;
  std::unique_ptr<CActionMessageWindow> m_pSnapMessage;  // "Saving Screen Snap" while shown
  std::unique_ptr<CKavrenStatusBar> m_pStatusBar;
  CSBE_DirectionIcon* m_pDirectionIcon = nullptr;      // owned by the status bar's element list
  std::shared_ptr<CQM_SoftkeyButton> m_pDirectionKey;  // pavers only
  std::shared_ptr<CQM_SoftkeyButton> m_pOffsetsKey;
  std::shared_ptr<CQM_SoftkeyButton> m_pTotalStationKey;
  int32_t m_nTravelDirection = eUnknown;
};

}  // namespace kavren
