#pragma once
// The grade program's run screen: the main window's client area divided into seven screens of
// display windows, the six soft keys beside them and what the keys do. Made once by the main
// window (through its host), lives on the UI thread and is deleted with the window.
//
// The only objects that cross threads are the two timers: the long press of a soft key (1000 ms)
// and the 2D excavator laser mode (3000 ms). Both are held shared by the display manager and by
// the timeout thread; their expiry only publishes a simple UI event (132, 131), and the UI thread
// acts on it only while that very timer is the pending one, so a timer left by an earlier display
// manager, or one cancelled in the meantime, changes nothing.
//
// The paving program keeps a display manager of its own (Kavren/runscreen/DisplayManager.h): its
// screens hold the paving views and its own soft keys are only the travel direction, the design
// offsets and the total station, with no long presses. The two share the toolkit's base
// (SharedLib/ui/DisplayManager.h).

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/runscreen/MainFrameDisplay.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/runscreen/SensorComboList.h"
#include "Kelvor/runscreen/SensorImageListBox.h"
#include "Kelvor/runscreen/SoftkeyAvailability.h"
#include "Kelvor/runscreen/StatusWindow.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "SharedLib/ui/DisplayManager.h"
#include "host/mfc/Ctrls.h"

class CDisplayWindow;
class CSoftkeyButton;
class CSensorsSoftkeyButton;
class CVerticalSetupSoftkeyButton;
class CQM_SoftkeyButton;
class CGraphicalStatusBar;
class CActionMessageWindow;
class CSBE_Text;
class CSBE_DirectionIcon;

// How a running bench reports back to whoever started it (the run screen's quick bench, the bench
// dialog); the versions here do nothing.
class CBenchingOwner {
 public:
  virtual ~CBenchingOwner() = default;
  // A bench response was handled to its end, or a quick bench was cancelled; the worst result
  // of the bench: 0 success, 1 failed, 2 strike too close to an end of the receiver, 3 timed out.
  virtual void OnBenchingFinished(int /*result*/) {}
  // The bench succeeded, the operator left the strike selection, or the bench did not start.
  virtual void EndBenching() {}
  // Benching stopped (true: the keys that depend on it are looked at again), or a strike was
  // picked (false).
  virtual void UpdateBenchSoftkeys(bool /*reevaluate*/) {}
  // A laser strike (metres, 1e308 when absent) from a receiver (48, or 51 left and 52 right).
  virtual void OnLaserStrike(double /*value*/, int /*source*/) {}
};

// A quick bench of one side from the run screen, made by the program's factory: it runs on the
// UI thread under a "Benching ..." message over `over` and ends by calling its owner.
class CQuickBench {
 public:
  virtual ~CQuickBench() = default;
  // False when the bench did not start (the owner is not called then).
  virtual bool Start(CWnd* over) = 0;
  // Stops the sensor and the controls' benching mode; the device's answer ends the bench.
  virtual void CancelBench() = 0;
  virtual bool IsBenching() const = 0;
};
// sensorType: the side's vertical guidance sensor type (3 laser receiver, 4 sonic tracer).
using CQuickBenchFactory =
    std::function<std::shared_ptr<CQuickBench>(CBenchingOwner* owner, int sensorType, bool left)>;
// The program registers the real one at start-up; without one a quick bench logs that it is not
// in the build and does nothing.
void SetQuickBenchFactory(CQuickBenchFactory factory);

// What the display manager asks of the program around it. The defaults stand for a display manager
// without its program (its own tests): no windows, every operator option on, no snapshot writer,
// and dialogs that log that they have no owner.
class CDisplayManagerServices {
 public:
  virtual ~CDisplayManagerServices() = default;
  // What the soft-key rules and labels read, as it is now.
  virtual SSoftkeyFacts ReadFacts();
  virtual bool IsShutdownRequested() { return false; }
  virtual bool IsUILocked() { return false; }
  // Opens another subsystem's dialog (by its class name) with an argument; the second form
  // answers how it ended (IDCANCEL for one that is not in the build).
  virtual void RunDialog(const std::string& name, int argument);
  virtual INT_PTR RunDialogForResult(const std::string& name, int argument);
  // Whether the 2D excavator's bench rotation dialog may open now.
  virtual bool IsBenchRotationAvailable() { return true; }
  // Steps the 3D Lite plane memory (wrapping past the last) in one settings change and announces it.
  virtual void SelectNextLspMemory();
  // The information window of a screen and a graphical view; none by default.
  virtual CDisplayWindow* GetInformationWindow(int /*window*/) { return nullptr; }
  virtual CDisplayWindow* GetView(ERunScreenView) { return nullptr; }
  // The settings the keys change.
  virtual void StoreBladeFocus(int focus);
  virtual void StoreTargetCrossSlope(double slope);
  virtual void StoreLaserUsedForGuidance(bool used);
  // Moves the current memory of a kind by `steps` in one settings change, kept within the
  // memories there are; with `wrap` a step past the last goes to the first.
  virtual void StepDepthMemory(int steps);
  virtual void StepSlopeMemory(int steps);
  virtual void StepDualSlopeMemory(int steps, bool wrap);
  // Events 153 and 154: the value of the current memory moved by `steps` increments. The
  // stand-ins move the current memory instead; the program steps the value.
  virtual void AdjustDepthMemory(int steps) { StepDepthMemory(steps); }
  virtual void AdjustSlopeMemory(int steps) { StepSlopeMemory(steps); }
  virtual void AdjustDualSlopeMemory(int steps) { StepDualSlopeMemory(steps, false); }
  // Moves the horizontal offset (HOffset) by `steps` times its adjustment increment
  // (HOffsetAdjustment), kept within the offset's limits.
  virtual void AdjustHorizontalOffset(int steps);
  // The system snapshot (the snapshot writer of the application shell): the target folder's
  // check (0 ready, 1 no storage card, other errors) and the snapshot itself (0 or an error).
  virtual int CheckSnapshotFolder(std::string* folder);
  virtual int TakeSnapshot(int first, int second, const std::string& designName, const std::string& folder,
                           bool showMessage, int mode);
  // The storage-card box; true for OK.
  virtual bool AskForStorageCard(UINT title, UINT text, UINT whatToDo);
  // The storage card: whether one is in, and whether it has room for recording (409600 bytes).
  virtual bool IsStorageCardPresent();
  virtual bool IsStorageCardFull();
  // The coverage settings the keys follow: TerrainRecordingOnStatus, MappingBetweenVGPoints and
  // CoverageProofingStatus.
  struct SCoverageFlags {
    bool m_bRecordingOn = false;
    bool m_bMappingBetweenPoints = false;
    bool m_bProofing = false;
  };
  virtual SCoverageFlags ReadCoverageFlags();
  // CPUUsageReporting: the CPU load shows at the top right while it is on.
  virtual bool ReadCpuUsageReporting();
  // The status bar's background: StatusBarRBGRed, StatusBarRBGGreen and StatusBarRBGBlue.
  virtual COLORREF ReadStatusBarColour();
  // The recording settings the keys change.
  virtual void StoreTerrainRecordingOn(bool on);
  virtual void StoreCompactionMappingMode(int mode);
  // A message box of string ids; the default runs the program's own box.
  virtual int ShowMessageBox(UINT title, UINT text, UINT whatToDo);
  // Plays one of the program's beep patterns (none by default).
  virtual void PlayBeep(int /*pattern*/) {}
  virtual std::string GetDesignName() { return std::string(); }
  // The design recorded as the last one (LastDesign File and FilesDateSize), the date-and-size
  // signature of a design's files now (false when it cannot be made), and the design's unload.
  virtual void ReadLastDesign(std::string* file, std::string* signature);
  virtual bool ComputeDesignSignature(const std::string& file, std::string* signature);
  virtual void DeselectDesign(int slot);
  // The application keeps the design selection from opening at start-up.
  virtual bool IsDesignSelectionSuppressed() { return false; }
  // The main window's display area in its second mode (true) or its normal one, refitted to the
  // main window; and the mode it is in now. Without a main window there is nothing to switch.
  virtual void FitChildControlToClient(bool /*secondMode*/) {}
  virtual bool IsChildControlInSecondMode() { return false; }
};

// The design name as one file-name component: no folder separators, no ".." and no characters a
// file name cannot hold; "Design" when nothing is left.
std::string MakeSnapshotNameComponent(const std::string& designName);

// A leading plus or minus sign followed by a digit gets a blank after it ("- 0.05").
std::string InsertSignSpace(const std::string& text);
// The status bar's target value: required passes or the target compaction value on screen 0
// while coverage is recorded; empty (hidden) otherwise. displayKind: 0 target value, 1 passes,
// 2 other.
std::string GetTargetValueText(int screen, int recordingMode, int displayKind, int model, int requiredPasses,
                               int targetKZQ);

// A distance in the display units with its sign: "+0.050m", "-0.100m", "0.000m".
std::string FormatSignedDistanceText(double metres);

// Vertical guidance has something to guide to: a 2D method (7 to 19) guides to its sensors'
// targets, a 3D method (0 to 6) only to a loaded design model.
bool IsVerticalGuidanceActive(const SSoftkeyFacts& f);

// A slope (rise over run) in the slope units with the units' symbol ("%", a degree sign, none for
// a ratio).
std::string FormatSlopeWithSymbol(double slope, int units);

// The icon cell of the sensor strip for a guidance source (an angle in radians, for cross slope:
// level wherever the slope reads as level or zero in the slope units).
int GetSensorIconIndex(int source, double angle, bool invert, int slopeUnits);

// The facts as the settings and the machine object give them (options all on).
SSoftkeyFacts ReadLiveSoftkeyFacts();

class CActiveProfile;

class CDisplayManager final : public CMainFrameDisplay,
                              public CQM_DisplayManager,
                              public CRunScreenDisplay,
                              public CBenchingOwner {
 public:
  static constexpr int kScreenCount = 7;
  static constexpr DWORD kLongPressMs = 1000;
  static constexpr DWORD kLaserModeMs = 3000;
  // The status bar's icons: each is its own cell of the bar's icon strip.
  static constexpr int kBucketIconId = 7;
  static constexpr int kLaserCatcherIconId = 5;

  // The long-press timer of the key at a position.
  class CSoftkeyDownTimerMessage final : public CRegisterTimeoutMessage {
   public:
    explicit CSoftkeyDownTimerMessage(int position) : m_nPosition(position) {}
    DWORD GetInterval() const override { return kLongPressMs; }
    void OnTimeout() const override;
    int GetPosition() const { return m_nPosition; }
    bool HasFired() const { return m_bFired.load(std::memory_order_acquire); }

   private:
    const int m_nPosition;
    mutable std::atomic<bool> m_bFired{false};
  };
  // The end of the 2D excavator laser mode.
  class C2DHexLaserTimerMessage final : public CRegisterTimeoutMessage {
   public:
    DWORD GetInterval() const override { return kLaserModeMs; }
    void OnTimeout() const override;
    bool HasFired() const { return m_bFired.load(std::memory_order_acquire); }

   private:
    mutable std::atomic<bool> m_bFired{false};
  };

  // The touch-point prompt: a message box that also closes with OK on simple UI event 152 (the
  // operator's remote accept), subscribed only while it is on the screen.
  class CTouchPointMessageBox;

  CDisplayManager(CWnd* frame, std::shared_ptr<CDisplayManagerServices> services, bool startup);
  ~CDisplayManager() override;

  // The creation steps after the constructor: the soft-key set, then the first evaluation.
  void CreateStatusBarAndWindows();

  // --- CMainFrameDisplay ---
  using CMainFrameDisplay::ProcessMessage;
  // Escape while a quick bench runs cancels it.
  bool TakeKeyDown(UINT key) override;
  bool TakeKeyUp(UINT key) override { return OnSoftkeyUp(key); }
  bool IsArrowMode() const override { return IsCompactorMapScreen(); }
  void NextWindow() override { NextScreen(); }
  void CloseOpenPopup() override;
  void SoftKeyPressedByPointer(UINT key) override { OnSoftkeyDown(key); }
  void SoftKeyReleasedByPointer(UINT key) override { OnSoftkeyUp(key); }
  bool TakeScreenSnap(int kind) override;
  bool SaveScreenImage(const std::string& folder, const std::string& baseName) override;
  void PeriodicUpdate(DWORD elapsedMs) override;
  void Refresh() override;
  void Show(bool show) override;
  // The run screen shown again under the profile method: the active profile is read afresh.
  void ApplyVerticalGuidanceMethod15() override { ReloadActiveProfile(); }
  // While the start-up flag is set: the last design passes when it was recorded without a
  // signature, or when its files still have the recorded one; a passed design is loaded through
  // the design selection (mode 0), a failed one is unloaded and ends the start-up.
  void CheckStartupDesign() override;
  bool IsStartup() const { return m_bStartup; }
  // Loads the active 2D excavator profile from the settings, keeps it and publishes it.
  void ReloadActiveProfile();
  // An active profile was read from its file.
  bool IsProfileLoaded() const;
  void OnFrameMoved() override { OnMainWindowMoved(); }
  RECT GetRect() const override { return GetDisplayArea(); }
  CSoftkeyButtonArray* GetSoftkeyPanel() const override;
  std::string DescribeScreen() const override;
  // The status windows that follow a dialog.
  std::string DescribeDialogOverlays() const override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EOptionsChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override;
  // The compaction sensor flags and the valve module's identity refresh the status windows; the
  // machine controller's feature status is kept for them first.
  void ProcessMessage(std::shared_ptr<const COB587FlagsMessage>) override { UpdateAutoStatusWindows(); }
  void ProcessMessage(std::shared_ptr<const CK7W3SoftwareID>) override { UpdateAutoStatusWindows(); }
  void ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override {
    if (payload) RefreshSoftkeys();
  }
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage>) override {
    OnSnapshotCompressionComplete();
  }

  // --- CRunScreenDisplay ---
  void AddInformationWindow(int screen, int window) override;
  void AddView(int screen, ERunScreenView view) override;
  void EnableScreen(int screen, bool enabled) override { SetScreenEnabled(screen, enabled); }
  void LayOutScreens() override { UpdateWindowSizes(); }
  void ReselectCurrentScreen() override { CQM_DisplayManager::SelectScreen(GetCurrentScreen()); }
  void SelectScreen(int screen) override { CQM_DisplayManager::SelectScreen(screen); }
  void AttachStatusWindows(int which, CWnd* dialog) override;
  // While a valve calibration runs on one side, that side's status window shows (when the
  // configuration allows automatics) and the others are hidden, so that the confirmation box
  // and the run page show the Auto / Manual state of the valve being calibrated; side 3 keeps
  // the machine's own layout. Clearing gives every window its state back.
  void SetValveCalibrationStatus(int side) override;
  void ClearValveCalibrationStatus() override;
  bool IsValveCalibrationStatusSet() const { return m_bValveCalibration; }
  int GetValveCalibrationSide() const { return m_nValveCalibrationSide; }

  // --- CQM_DisplayManager ---
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  void SoftkeyTouchPressed(int index) override { SoftkeyPressed(index); }
  void NextScreen() override;

  // The screen snapshot: the two values go to the snapshot writer. 0 or the error; whatever the
  // outcome, a request that ends without a snapshot leaves recording and the in-progress flag as
  // they were before it.
  int RequestScreenSnapshot(int first, int second, int mode, bool showMessage);
  void OnSnapshotCompressionComplete();
  bool IsSnapshotInProgress() const { return m_bSnapshotInProgress; }
  // The quick bench that runs; null when none.
  CQuickBench* GetQuickBench() const { return m_pQuickBench.get(); }
  bool IsSnapshotMessageShown() const;
  bool IsRecordingOn() const { return m_bRecordingOn; }
  const CStatic& GetCpuLoadLabel() const { return m_cpuLoadLabel; }

  // The pictures of the valid 2D sensor combinations, for the vertical guidance method dialog.
  SensorImageSet* GetSensorImageSet() const { return m_pSensorImages.get(); }

  // Refreshes every element of the status bar.
  void UpdateStatusBar();
  CGraphicalStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }

  // --- CBenchingOwner ---
  void OnBenchingFinished(int result) override;

  // The base layout, then the run-screen area; false when the base layout failed.
  bool UpdateWindowSizes();
  void CancelLongPress();
  bool IsCompactorMapScreen() const;

  // Re-evaluates the rules (no repaint where nothing changed), then labels the six keys.
  void RefreshSoftkeys();
  void UpdateSoftkeyAvailability();
  void UpdateSoftkeyLabel(CSoftkeyButton& key);
  // Shows or removes a key at its position; a key that does not hold its position is never
  // removed. False when nothing changed.
  bool PlaceSoftkey(const std::shared_ptr<CSoftkeyButton>& key, bool show);

  // State the rules and tests read.
  std::shared_ptr<CSoftkeyButton> GetKey(ESoftkeySlot slot) const { return m_set[static_cast<size_t>(slot)]; }
  std::shared_ptr<CSoftkeyButton> GetShownKey(int position) const { return m_shown[static_cast<size_t>(position)]; }
  const std::shared_ptr<const CSoftkeyDownTimerMessage>& GetPendingKeyDownTimer() const { return m_pKeyDownTimer; }
  const std::shared_ptr<const C2DHexLaserTimerMessage>& GetPendingLaserTimer() const { return m_pLaserTimer; }
  bool IsSuppressingNextRelease() const { return m_bSuppressNextRelease; }
  int GetDirection() const { return m_nDirection; }
  bool Is2DExcavatorLaserMode() const { return m_b2DExcavatorLaserMode; }
  CTouchPointMessageBox* GetTouchPointBox() const { return m_pTouchPointBox; }
  const CRect& GetRunScreenArea() const { return m_rcRunScreenArea; }
  int GetPlacementCount() const { return m_nPlacements; }
  const CStatusWnd& GetStatusWindow(int which) const { return m_statusWindows[which]; }
  const CSensorComboList& GetSensorCombos() const { return m_sensorCombos; }

 private:
  void CreateSoftkeySet();
  void DestroySoftkeySet();
  void SetBrandSoftkeyPictures();
  SSoftkeyState GetSoftkeyState() const;
  void UpdateRunScreenArea();
  void OnLongPress(int position);
  void OnSimpleUIEvent(unsigned int event, unsigned int value);
  void OnConfigurationChange(unsigned int change, unsigned int value);
  void StartLaserTimer();
  SAutoStatusFacts GetAutoStatusFacts() const;
  void UpdateAutoStatusWindows();
  void LayOutStatusWindows();
  void CreateStatusBar();
  void PrepareSensorComboPictures(bool favourites);
  CSBE_Text* StatusText(int id) const;
  void UpdateExcavatorStatus();
  bool IsBucketIconWanted() const;
  void UpdateSensorsKeyIcons(CVerticalSetupSoftkeyButton& key);
  // The label rules of the keys (DisplayManagerSoftkeys.cpp).
  friend struct CSoftkeyLabelRules;
  void CycleSensors();
  void CycleFocus();
  // Benching needs a lift method and, on a linked electric mast, its calibration; `tell` shows
  // the operator why not.
  bool CanBench(bool left, bool tell);
  void StartBenching(bool left);
  void RunTouchPoint();
  void ToggleTerrainRecording();
  void RunProofing();
  bool CycleMappingMode();
  void ReadRecordingSettings();
  void CreateCpuLoadLabel();
  void RestoreSnapshotFocus();
  void UpdateCpuLoad();
  void AcceptLaser();
  SSensorComboMachine SensorComboMachineFromFacts() const;
  void Log(LONG level, const char* format, ...) const;

  std::shared_ptr<CDisplayManagerServices> m_pServices;
  // The running quick bench; at most one, released when it has finished.
  std::shared_ptr<CQuickBench> m_pQuickBench;
  std::shared_ptr<CQuickBench> m_pFinishedQuickBench;
  // Built from the facts last read: the machine and current combination, and the combinations
  // the method key has pictures for.
  CSensorComboList m_sensorCombos{[this] { return SensorComboMachineFromFacts(); }};
  bool m_bSensorChangeInProgress = false;
  SSoftkeyFacts m_facts;  // as read by the last evaluation
  std::shared_ptr<const CSoftkeyDownTimerMessage> m_pKeyDownTimer;
  std::shared_ptr<const C2DHexLaserTimerMessage> m_pLaserTimer;
  bool m_bSuppressNextRelease = false;
  std::array<std::shared_ptr<CSoftkeyButton>, 6> m_shown;
  std::array<std::shared_ptr<CSoftkeyButton>, kSoftkeySetSize> m_set;
  int m_nDirection = 2;  // 0 forward, 1 reverse, 2 unknown
  bool m_bDirectionKeyShown = false;
  bool m_bStartup;
  const bool m_bCreatedWithoutStartup;
  bool m_b2DExcavatorLaserMode = false;
  bool m_bPositionStatusGood = false;
  std::shared_ptr<CActiveProfile> m_pActiveProfile;
  bool m_bPositioningKeyExists = false;
  // The newest feature status of the machine controller; null until the first.
  std::shared_ptr<const CKWOBLFeatureStatus> m_pFeatureStatus;
  bool m_bTestFlag1 = false;
  bool m_bValveCalibration = false;
  int m_nValveCalibrationSide = 3;
  bool m_bTestFlag2 = false;
  bool m_bLogDirectionChanges = false;
  bool m_bCrossSectionDirection = false;
  CRect m_rcRunScreenArea;
  CStatusWnd m_statusWindows[3] = {CStatusWnd(CStatusWnd::eLeft), CStatusWnd(CStatusWnd::eRight),
                                   CStatusWnd(CStatusWnd::eMiddle)};
  int m_nPlacements = 0;  // placements that changed a position
  bool m_bSnapshotInProgress = false;
  std::unique_ptr<CGraphicalStatusBar> m_pStatusBar;
  std::unique_ptr<SensorImageSet> m_pSensorImages;
  std::string m_strAvoidance;
  std::string m_strStatusBarDump;  // what the bar showed when it was last repainted
  bool m_bAvoidanceDisplayOn = false;
  // The bucket icon: shown for an excavator's tilting bucket, lit while the bucket is active.
  bool m_bBucketIconShown = false;
  bool m_bBucketActive = false;
  bool m_bSnapshotMessageShown = false;
  CTouchPointMessageBox* m_pTouchPointBox = nullptr;
  // "Saving Screen Snap" while the snapshot writer works, and where the focus goes back to.
  std::unique_ptr<CActionMessageWindow> m_pSnapshotMessage;
  HWND m_hSnapshotFocus = nullptr;
  // Copies of the coverage settings, read at creation and when they change.
  bool m_bRecordingOn = false;
  bool m_bMappingBetweenPoints = false;
  bool m_bProofing = false;
  bool m_bCpuUsageReporting = false;
  CStatic m_cpuLoadLabel;
  bool m_bDepthSteppingEnabled = true;
  bool m_bSlopeSteppingEnabled = true;
  bool m_bVerticalSetupOpen = false;  // on the stack of RunTouchPoint while open
};
