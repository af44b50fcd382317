#pragma once
// The paver's external lightbars: left and right show the screed's edge heights against the
// design, the centre one the steering offset from the guidance line.
//
// CLightbarController decides what each shows: a start-up sweep, all off while there is no
// guidance, live patterns from the navigation values (sent only when a value changes), and the
// operator's test and brightness pictures. Navigation values older than kStaleMs (the engine has
// stopped publishing: stale design, positioning lost) are shown as absent, never as the last
// guidance.
//
// CLightbarThread ("LightbarThread") owns the serial line and the controller and ticks it every
// 200 ms or after each message.

#include <memory>
#include <string>

#include "Kavren/messages/NavigationParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/comm/LightbarInterface.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

namespace kavren {

struct CLightbarSettings {
  explicit CLightbarSettings(BYTE address) : m_byAddress(address) {}
  BYTE m_byAddress;
  BYTE m_byIntensity = 8;
  bool m_bInverted = false;
  double m_dThreshold = 0.005;
  bool m_bFar = true;
  DWORD m_dwFarPatterns[2] = {0, 0};
};

struct CLightbarPattern {
  DWORD mask = 0;
  bool absentOrFar = false;
};

// The paving pattern: the centre pair 0x1800 always lit, then pairs of LEDs towards one end at
// 0.5, 1, 1.5, 2 and 4 thresholds (positive values towards LED 24 unless inverted); at 8
// thresholds or more the far rule; 1e308 lights both end segments with the absent flag.
CLightbarPattern GetLightbarPattern(const CLightbarSettings& settings, double value);

class CLightbarController {
 public:
  enum EUpdateState : int {
    eStartup = 0,
    eNoGuidance = 1,
    eLowAccuracy = 2,
    eNormalGuidance = 3,
    eDisplayTestPattern = 4,
    eDisplayBrightnessPattern = 5,
  };
  static constexpr DWORD kBlinkMs = 600;
  static constexpr DWORD kSweepMs = 201;
  static constexpr DWORD kRepeatMs = 1001;
  static constexpr DWORD kStaleMs = 1000;

  // Right and centre may be null (that lightbar is left out). The interface is not owned.
  CLightbarController(CQM_LightbarInterface& lightbar, std::shared_ptr<CLightbarSettings> left,
                      std::shared_ptr<CLightbarSettings> right, std::shared_ptr<CLightbarSettings> centre);
  ~CLightbarController();

  void Tick(DWORD now);
  void OnNavigationParameters(std::shared_ptr<const CNavigationParameters> message, DWORD now);
  void SetTestPattern(bool on);
  void SetBrightnessPattern(bool on);
  // Every lightbar's LEDs at `level` from now on (the LED command carries the brightness): what
  // is shown goes out again at once at the new level. The intensity setting returns with the
  // next settings change.
  void SetBrightness(BYTE level);
  EUpdateState GetState() const { return m_eState; }

 private:
  void SendPattern(const CLightbarSettings& bar, double value);
  void ShowSweepStep();
  void ClearAll() { m_lightbar.AllOff(lightbar::kAllUnits, m_pLeft->m_byIntensity); }
  EUpdateState GuidanceState() const;

  CQM_LightbarInterface& m_lightbar;
  int m_nSweepBar = 0;  // 0 left, 1 centre, 2 right
  int m_nSweepStep = 0;
  EUpdateState m_eState = eStartup;
  EUpdateState m_eLoggedState = eStartup;
  bool m_bBlinkOn = false;
  DWORD m_dwLastBlink = 0;
  bool m_bStartupSeen = false;
  DWORD m_dwLastSend = 0;
  bool m_bCentreChanged = false;
  bool m_bSidesChanged = false;
  bool m_bStale = false;
  bool m_bResend = false;  // the next tick sends the picture again, changed or not
  DWORD m_dwLastNavigation = 0;
  std::shared_ptr<CLightbarSettings> m_pLeft, m_pRight, m_pCentre;
  std::shared_ptr<const CNavigationParameters> m_pLatest;
};

using CLightbarThreadBase = CSubscribingObject<
    MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>,
            MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>, MaxRate<CNavigationParameters>>>,
    CThreadedModule>;

class CLightbarThread final : public CLightbarThreadBase {
 public:
  static constexpr DWORD kTickMs = 200;
  // Reads the settings and opens the serial line on Machine.Paver.Lightbars.CommPort; without an
  // open line there is no controller and the thread runs without effect. A given interface (a
  // test's) is used instead of the serial one.
  explicit CLightbarThread(HANDLE startEvent, std::unique_ptr<CQM_LightbarInterface> lightbar = nullptr);
  ~CLightbarThread() override;

  std::string GetThreadName() const override { return "LightbarThread"; }
  DWORD GetThreadNumber() const override { return 22; }
  void ThreadBody() override;

  using CLightbarThreadBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) override;

  void ApplySettings();
  CLightbarController* GetController() const { return m_pController.get(); }

 private:
  std::shared_ptr<CLightbarSettings> m_pLeft;
  std::shared_ptr<CLightbarSettings> m_pRight;
  std::shared_ptr<CLightbarSettings> m_pCentre;
  std::unique_ptr<CQM_LightbarInterface> m_pLightbar;
  std::unique_ptr<CLightbarController> m_pController;
};

}  // namespace kavren
