#pragma once
// "Sky Plot": where the GNSS satellites stand, as the receiver tracks them now (the Now view),
// with the satellites used, the PDOP, the elevation mask and whether GLONASS is used; and its
// settings dialog, "Sky Plot - Edit Settings", which switches the use of GLONASS satellites.
//
// The dialog also carries planning views (the constellation, or a PDOP graph over 1 or 12 hours,
// for a time in 30-minute steps ahead or behind, from the almanac). They hang on a program-wide
// planning switch that is off, so that only the Now view is reachable; the tests turn it on.
// Both dialogs are modal on the UI thread.

#include <memory>
#include <string>

#include "Kelvor/dialogs/skyplot/SkyPlotControl.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "ShellLib/MessageBoxDetails.h"

namespace skyplot {

// The planning switch: off in the program.
bool IsPlanningSwitchOn();
void SetPlanningSwitchForTests(bool on);

// What the two dialogs take from the machine configuration and the operator options.
struct SSkyPlotFacts {
  bool m_bKJ225Family = false;     // the master receiver's family picks the mask setting
  bool m_bGlonassCapable = false;  // the master receiver can track GLONASS
  bool m_bSettingsOption = false;  // operator option 182 is offered
  COLORREF m_settingsKeyColour = 0;
};
SSkyPlotFacts ReadSkyPlotFacts();

inline constexpr int kSettingsOption = 182;
inline constexpr const char* kAlmanacFileName = "SkyPlotAlmanac.wkz";

// The mask in degrees: the default of the receiver family, replaced by each elevation-mask
// record (type 1, the mask in its first data byte) of the user and then the extra user
// configuration records, the last one winning.
double ReadElevationMask(bool kj225Family);
bool ReadGlonassIncluded();

}  // namespace skyplot

using CSkyPlotMessages = MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CMessageBoxDetails>>;

class CSkyPlotEditSettingsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4116;
  static constexpr int kMaskEdit = 3463, kMaskLabel = 3464, kMaskUnits = 3465, kGlonassLabel = 3466,
                       kGlonassEdit = 3475, kWarning = 3471;
  static constexpr UINT kWarningText = 41;

  explicit CSkyPlotEditSettingsDialog(const skyplot::SSkyPlotFacts& facts);
};

class CSkyPlotDialog : public UI::CSubscribingDialog<CSkyPlotMessages, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 4100;
  static constexpr int kTime = 3448, kSVsLabel = 3449, kSVs = 3453, kPDOPLabel = 3450, kPDOP = 3452, kMask = 3447,
                       kMaskUnits = 3451, kGlonassLabel = 3458, kGlonass = 3459, kPicture = 3457;
  static constexpr LONG kAlmanacOldBoxId = 34;
  static constexpr DWORD kFlashMs = 3000;
  static constexpr DWORD kMinimumMessageMs = 1000;
  enum EView : int { eSkyPlotView = 0, ePDOPView = 1 };

  // Ticks every 3 s while the Now view shows: the collector blinks the flagged satellites.
  class CNowConstellationFlashTimerMessage : public CRegisterTimeoutMessage {
   public:
    bool IsOneShot() const override { return false; }
    DWORD GetInterval() const override { return kFlashMs; }
    void OnTimeout() const override;
  };

  explicit CSkyPlotDialog(const skyplot::SSkyPlotFacts& facts = skyplot::ReadSkyPlotFacts());
  ~CSkyPlotDialog() override;

  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CMessageBoxDetails> box) override;

  // The time text of an offset in 30-minute steps: "+0:30", "-1:30".
  static std::string FormatOffset(int steps);

  CSkyPlotControl& GetControl() { return *m_pControl; }
  CActionMessageWindow* GetTransientMessage() const { return m_pTransient.get(); }
  std::shared_ptr<const CNowConstellationFlashTimerMessage> GetFlashTimer() const { return m_pFlashTimer; }
  int GetView() const { return m_nView; }
  int GetOffset() const { return m_nOffset; }
  bool IsTwelveHours() const { return m_bTwelveHours; }
  bool IsPlanningEnabled() const { return m_bPlanningEnabled; }
  double GetElevationMask() const { return m_dMask; }

 private:
  void UpdateSoftKeys();
  void SetKey(int index, UINT textId, COLORREF colour = 0);
  void IncrementMode();
  void IncrementSubMode();
  void StartStopCollection();
  void ResetView(bool planning);
  void Redraw(bool flush);
  // False when the data for the view was missing (nothing was drawn).
  bool UpdateDisplay(HDC dc);
  void ShowLoading();
  void HideTransient();
  void OpenSettings();

  skyplot::SSkyPlotFacts m_facts;
  std::unique_ptr<CSkyPlotControl> m_pControl;
  std::unique_ptr<CActionMessageWindow> m_pTransient;
  std::shared_ptr<const CNowConstellationFlashTimerMessage> m_pFlashTimer;
  int m_nView = eSkyPlotView;
  bool m_bTwelveHours = false;
  int m_nOffset = 0;
  bool m_bPlanningEnabled = false;
  double m_dMask = 0;
};

// Opens the sky plot modally over the window in front.
INT_PTR RunSkyPlotDialog();
