#pragma once
// The automatic valve tune on a 2D laser machine with receivers on electric masts: the operator
// picks the valve (lift or tilt, when both masts are fitted), the vertical guidance sources are
// switched to laser for the tune, a wizard waits on each page until the laser strike on every
// receiver sits steadily inside its target window and records where it sits, the masts can
// search for the beam, two confirmations come before the blade moves, and the tune dialog sends
// the request to the dozer's control manager and shows its progress and result.
//
// The blade and the masts move during this procedure, so every way out of it stops what runs:
// a running search gets update 0 when its page is left or goes and when Esc is pressed over its
// message; a running tune gets update 0 on Esc and when its dialog goes, and is stopped and
// reported failed when no answer came for kResponseTimeoutMs; the guidance sources are put back
// and event 66 (leave the special control modes) is published however the wizard ends, also
// at once when the operator answers Esc on the Auto/Manual confirmation. A strike entry that has
// heard nothing for a second is unstable, so a stale strike is never recorded.
//
// Everything runs on the UI thread; the bus messages reach the entries through their own hidden
// windows, also inside the boxes' and pages' modal loops.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/controls/LaserStrikeControl.h"
#include "SharedLib/ui/dialogs/AutoTuneWindows.h"
#include "SharedLib/ui/dialogs/BothStrikesMustBeGood.h"
#include "SharedLib/ui/dialogs/LaserStrikeStability.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/sensors/RawLaserStrike.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "devices/valvetune/AutoTuneServices.h"
#include "host/mfc/Ctrls.h"

class CAutoTuneDialog {
 public:
  // Dialog templates and their controls.
  static constexpr UINT kValveTemplate = 66;
  static constexpr UINT kTwoReceiverTemplate = 5141;
  static constexpr UINT kOneReceiverTemplate = 5203;
  static constexpr UINT kQJ655Template = 5247;
  static constexpr UINT kProgressTemplate = 57;
  static constexpr int kValveList = 361;
  static constexpr int kValveText = 5213;
  static constexpr int kPageText = 194;
  static constexpr int kLeftDisplay = 3526;
  static constexpr int kRightDisplay = 3524;
  static constexpr int kPressForwardText = 5242;
  static constexpr int kStatusText = 321;
  static constexpr int kProgressBar = 322;
  static constexpr int kPercentText = 323;
  static constexpr int kResultText = 324;
  static constexpr int kManualText = 386;
  // Strike sources.
  static constexpr int kLeftReceiver = 51;
  static constexpr int kRightReceiver = 52;
  static constexpr int kQJ655Receiver = 48;
  // Simple UI events: the control managers enter their autotune mode (parameter: the valve mode
  // bits), and leave every special mode (parameter 0).
  static constexpr unsigned int kEnterAutotune = 68;
  static constexpr unsigned int kLeaveSpecialModes = 66;
  // Guidance source codes and valve mode bits.
  static constexpr int kLaserSource = 3;
  static constexpr int kNoSource = 0;
  static constexpr int kLiftBits = 4;
  static constexpr int kTiltBits = 1;
  // A tune that has heard nothing from the control manager for this long is stopped and failed.
  static constexpr DWORD kResponseTimeoutMs = 10000;

  // One run of the procedure.
  class CAutotuneContext {
   public:
    CAutotuneContext(bool qj655, bool bothMasts);
    bool IsLift() const { return m_nValve == 0; }
    // The target window of a page step for one side: by step and side for the VJ7x5 receivers,
    // by step alone on a QJ655 mast.
    CStrikeWindow GetWindow(int step, bool leftSide) const;

    int m_nValve = 0;  // 0 lift, 1 tilt
    std::shared_ptr<CAutoTuneRequest> m_pRequest;
    bool m_bBothMasts;
  };

  // A page whose forward arrow is hidden until its strike entries report stable strikes.
  class CHiddenArrowPage : public UI::CWizardPage {
   public:
    explicit CHiddenArrowPage(UINT dialogId) : CWizardPage(dialogId) {}
    void OnAfterInit() override;
  };

  using CBothStrikesMustBeGood = ::CBothStrikesMustBeGood;

  // One receiver's strike: drawn on the page's display, checked against the target window and
  // for steadiness; OK records the mean of the last ten strikes.
  class CIsLaserStrikeWithinWindowAndStable : public UI::CEntry, public CNonThreadedWindowMessageQueue {
   public:
    using WindowFunction = std::function<CStrikeWindow()>;
    // How often a receiver that has gone quiet is looked at.
    static constexpr DWORD kAgeCheckMs = 250;
    static constexpr int kStablePenWidth = 4;
    static constexpr COLORREF kStableColour = 0x8000;

    // displayKind: 1 the VJ7x5 display, otherwise the QJ655 one.
    CIsLaserStrikeWithinWindowAndStable(int source, int displayId, WindowFunction window,
                                        std::function<void(bool)> stableChanged, int displayKind,
                                        std::function<void(double)> record);
    ~CIsLaserStrikeWithinWindowAndStable() override;

    void DoDataExchange(CDataExchange* exchange) override;
    void Initialise(CWnd* dialog) override;
    bool CanProceed() override;
    void OnDialogDestroyed() override;

    using CWindowedMessageHandler::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CRawLaserStrike> strike) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsStable() const;
    toolkit::CLaserStrikeControl& GetDisplay() { return *m_pDisplay; }

   private:
    void SetStable(bool stable);
    void Unsubscribe();

    const int m_nSource;
    const int m_nDisplayId;
    WindowFunction m_window;
    std::function<void(bool)> m_stableChanged;
    std::function<void(double)> m_record;
    std::unique_ptr<toolkit::CLaserStrikeControl> m_pDisplay;
    std::unique_ptr<CLaserStrikeStability> m_pStability;
    bool m_bStable = false;
    bool m_bSubscribed = false;
    std::shared_ptr<CThreadedTimer> m_pAgeTimer;
  };

  // The "Search" soft key: the electric masts of the UW755 kind look for the laser beam; pressed
  // again it reverses the search, a third time it stops it. Esc over its message stops both.
  class CSearchForStrikeHandler : public UI::CSoftkeyEntry, public CNonThreadedWindowMessageQueue {
   public:
    static constexpr int kSearchMode = 2;
    static constexpr DWORD kRequestTimeoutMs = 10000;
    static constexpr LONG kReverseUpdate = 5;
    static constexpr LONG kStopUpdate = 0;

    // left, right: that side's mast is a UW755 and takes part.
    CSearchForStrikeHandler(double targetOffset, double tolerance, bool left, bool right);
    ~CSearchForStrikeHandler() override;

    void Pressed(CWnd& dialog) override;
    bool CanCancel() override;
    // Stops every running search (update 0), e.g. when the page is left.
    void StopAll();

    using CWindowedMessageHandler::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CResponse> response) override;

    // 0 "Search", 1 "Reverse\nSearch", 2 "Stop\nSearch".
    int GetCaptionState() const { return m_nCaptionState; }
    bool IsRunning(int side) const { return m_sides[side].m_bRunning; }
    // The search message is up and not yet told to go (it stays a moment after Esc).
    bool IsMessageShown() const { return m_pMessage && m_bMessageUp; }

   private:
    struct CSide {
      bool m_bFitted = false;
      std::shared_ptr<const CFindStrikeRequest> m_pRequest;
      bool m_bRunning = false;
      bool m_bReversed = false;
      LONG m_lResult = 0;
    };
    void SetCaptionState(int state);

    const double m_dTargetOffset;
    const double m_dTolerance;
    CSide m_sides[2];
    int m_nCaptionState = 0;
    CWnd* m_pDialog = nullptr;
    std::unique_ptr<CActionMessageWindow> m_pMessage;
    bool m_bMessageUp = false;
  };

  // Stops the page's searches when the wizard moves on from it or the page goes.
  class CStopSearchOnLeave : public UI::CEntry {
   public:
    explicit CStopSearchOnLeave(CSearchForStrikeHandler* search) : m_pSearch(search) {}
    void SaveState() override { m_pSearch->StopAll(); }
    void OnDialogDestroyed() override { m_pSearch->StopAll(); }

   private:
    CSearchForStrikeHandler* m_pSearch;
  };

  // The last page's OK: the safety warning, event 68, then the Auto/Manual confirmation until
  // the switch is in Auto.
  class CAutoManualSwitchCheck : public UI::CEntry {
   public:
    explicit CAutoManualSwitchCheck(CAutotuneContext& context) : m_context(context) {}
    bool CanProceed() override;

   private:
    CAutotuneContext& m_context;
  };

  // The tune dialog's entry: publishes the request once, shows the progress and the result, and
  // lets the dialog close only once the result is in.
  class CRunAutotune : public UI::CEntry, public CNonThreadedWindowMessageQueue {
   public:
    CRunAutotune(int valve, int progressBarId, std::shared_ptr<CAutoTuneRequest> request);
    ~CRunAutotune() override;

    void DoDataExchange(CDataExchange* exchange) override;
    bool CanCancel() override;
    void Proceed(UI::CProceedObject* proceed) override;
    void OnDialogDestroyed() override;

    using CWindowedMessageHandler::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CResponse> response) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsRequestHeld() const { return m_pRequest != nullptr; }
    bool IsPublished() const { return m_bPublished; }
    CProgressCtrl& GetProgressBar() { return m_progressBar; }

   private:
    void Finish(LONG status);
    void StopTune();

    const int m_nValve;
    const int m_nProgressBarId;
    std::shared_ptr<const CAutoTuneRequest> m_pRequest;
    DWORD m_dwRequestId = 0;
    bool m_bPublished = false;
    bool m_bSubscribed = false;
    UI::CProceedObject* m_pPendingProceed = nullptr;
    CProgressCtrl m_progressBar;
    std::shared_ptr<CThreadedTimer> m_pResponseTimer;
  };

  // The entry point: the valve tune choice and the configuration menu call it.
  static void Run();
  // The tune wizard of a context, and the tune dialog it ends in when finished.
  static void RunTuneWizard(CAutotuneContext& context);
  static void RunTuneDialog(CAutotuneContext& context);
};
