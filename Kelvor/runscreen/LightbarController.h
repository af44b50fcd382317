#pragma once
// The lightbar controller: decides the state of the lightbars (start-up sweep, dark, flashing
// no-value pattern, guidance, test and brightness patterns) and sends the LED pattern of every
// present unit through the lightbar interface. Runs on the lightbar module's thread only; the
// guidance records it keeps are shared read-only.

#include <memory>
#include <string>

#include "Kelvor/runscreen/LightbarPattern.h"
#include "SharedLib/comm/LightbarInterface.h"

class CHorizontalGuidanceParameters;
class CVerticalGuidanceParameters;

// What the controller needs of the machine and its guidance settings, read by the module.
struct SLightbarFacts {
  bool m_bExcavatorKind = false;  // excavator or backhoe loader
  bool m_bQJ655MastConfigured = false;
  bool m_bLeftSideDefined = true;  // the vertical guidance settings define the left side
  bool m_bRightSideDefined = false;
  bool m_bLaserCatcherEnabled = false;
};

class CLightbarController {
 public:
  enum ELightbarUpdateState {
    eStartup = 0,
    eNoGuidance = 1,
    eLowAccuracy = 2,
    eNormalGuidance = 3,
    eDisplayTestPattern = 4,
    eDisplayBrightnessPattern = 5,
  };
  static const char* GetStateName(int state);

  static constexpr DWORD kFlashMs = 600;
  static constexpr DWORD kSweepStepMs = 200;
  static constexpr DWORD kRefreshMs = 1000;
  // Guidance older than this shows the no-value pattern (the age the information lines use).
  static constexpr DWORD kGuidanceAgeMs = 2000;

  // Units may be null (absent); they stay the module's.
  CLightbarController(std::unique_ptr<CQM_LightbarInterface> lightbar, CLightbarUnit* leftVertical,
                      CLightbarUnit* horizontal, CLightbarUnit* rightVertical, CLightbarUnit* forwardBack,
                      bool smartCutFill, DWORD now);
  ~CLightbarController();
  CLightbarController(const CLightbarController&) = delete;
  CLightbarController& operator=(const CLightbarController&) = delete;

  void Update(DWORD now);

  void SetVerticalGuidance(std::shared_ptr<const CVerticalGuidanceParameters> guidance, DWORD arrival);
  void SetHorizontalGuidance(std::shared_ptr<const CHorizontalGuidanceParameters> guidance, DWORD arrival);
  void SetGuidanceAvailable(bool available);
  void SetAccuracyGood(bool ok);
  void DisplayTestPattern(bool on);
  void DisplayBrightnessPattern(bool on);
  // A valve speed test starting makes guidance available whether a design gives it or not; a
  // design plane report may take it away again. Its end brings back what the last report said.
  void SetForcedGuidance(bool on);
  // The horizontal correction a valve test drives by (metres); shown on the horizontal unit
  // while the test runs.
  void SetForcedHorizontalValue(double correction);
  void SetBladeFocus(int focus) { m_nBladeFocus = focus; }
  void SetElementSelected(bool selected) { m_bElementSelected = selected; }
  void SetFacts(const SLightbarFacts& facts) { m_facts = facts; }
  void SendUnitAddress(BYTE address) { m_pLightbar->SendUnitAddress(address); }

  // The program tick now less the time stamp of the newest vertical guidance; false and 0 while
  // none has come.
  bool GetGuidanceAge(DWORD* ticks) const;

  int GetState() const { return m_nState; }
  bool IsGuidanceAvailable() const { return m_bGuidanceAvailable; }
  bool IsForcedGuidance() const { return m_bValveTest; }
  int GetBladeFocus() const { return m_nBladeFocus; }
  bool IsElementSelected() const { return m_bElementSelected; }

 private:
  int GuidanceState() const;
  void RecomputeGuidanceState();
  void ShowPattern(const CLightbarUnit* unit, DWORD mask, bool flash);
  void ShowValue(const CLightbarUnit* unit, double value);
  void Off(const CLightbarUnit* unit);
  void Sweep(DWORD now);
  void NormalGuidance(DWORD now, bool changed);
  const CLightbarUnit* SweptUnit() const;

  std::unique_ptr<CQM_LightbarInterface> m_pLightbar;
  CLightbarUnit* m_apUnits[4];  // left vertical, horizontal, right vertical, forward/back
  int m_nSweptUnit = 0;
  int m_nStep = 0;
  int m_nState = eStartup;
  int m_nLoggedState = eStartup;  // the first state is never logged
  bool m_bFlashOn = true;
  DWORD m_dwLastFlashToggle;
  DWORD m_dwLastSweep;
  bool m_bStarted = false;
  DWORD m_dwLastUpdate;
  bool m_bSent = false;
  bool m_bGuidanceAvailable = false;
  bool m_bElementSelected = false;
  bool m_bAccuracyOk = false;
  std::shared_ptr<const CHorizontalGuidanceParameters> m_pHorizontal;
  std::shared_ptr<const CVerticalGuidanceParameters> m_pVertical;
  DWORD m_dwHorizontalArrival = 0;
  DWORD m_dwVerticalArrival = 0;
  bool m_bNewHorizontal = false;
  bool m_bNewVertical = false;
  DWORD m_dwLastStaleShown = 0;
  bool m_bLaserCatcherShown = false;
  int m_nBladeFocus = 0;
  double m_dValveTestCorrection = 1e308;
  bool m_bValveTest = false;
  bool m_bSmartCutFill;
  bool m_bReportedGuidanceAvailable = false;  // the last design plane report's answer
  SLightbarFacts m_facts;
};
