#pragma once
// CLightbarModule: the threaded module ("LightbarModule") that turns guidance, accuracy, design
// and user-interface messages into lightbar patterns through its controller. It makes the units
// the machine has, opens the external (serial) or built-in lightbar interface, handles the
// messages as they arrive and runs the controller every 200 ms. When the interface does not open the
// module has no controller and its handlers do nothing.

#include <boost/circular_buffer.hpp>
#include <functional>
#include <memory>

#include "Kelvor/runscreen/LightbarController.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "SharedLib/threads/ThreadedModule.h"

// The guidance status of a design plane gives guidance: 1, 2 and 4.
bool IsGuidanceStatusValid(int status);

// What the module reads of the machine when it is made.
struct SLightbarMachine {
  int m_nLightbarKind = 0;  // the Lightbar key: 1 external, 2 built-in
  bool m_bExcavatorKind = false;
  bool m_bExcavatorWithoutMastSensor = false;
  bool m_bHorizontalLightbar = false;
  bool m_bTwoVerticalLightbars = false;
  bool m_bUsesGradeTolerance = false;  // the vertical band is GradeToleranceThreshold
  SLightbarFacts m_facts;
};
SLightbarMachine ReadLightbarMachine();

// How old the vertical guidance was when the lightbars showed it (program ticks): the last 40
// ages and the running figures of all of them.
struct SLightbarLatency {
  static constexpr size_t kKept = 40;
  void Add(DWORD ticks);

  boost::circular_buffer<DWORD> m_last{kKept};  // oldest first
  DWORD m_dwCount = 0;
  double m_dSum = 0;
  double m_dSumOfSquares = 0;
  DWORD m_dwMinimum = 0;  // meaningful once the count is not 0
  DWORD m_dwMaximum = 0;
};

class CLightbarModule final : public CThreadedModule {
 public:
  static constexpr DWORD kPeriodMs = 200;
  static constexpr DWORD kThreadNumber = 22;  // keys its CPU-load entry
  using CInterfaceFactory = std::function<std::unique_ptr<CQM_LightbarInterface>(bool external, BYTE port)>;

  // The factory makes the interface (tests hand in their own); none makes the program's.
  CLightbarModule(HANDLE startProcessingEvent, const SLightbarMachine& machine, CInterfaceFactory factory = nullptr);
  ~CLightbarModule() override;

  std::string GetThreadName() const override { return "LightbarModule"; }
  std::string GetName() const override { return "CLightbarModule"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;
  void OnSubscribe() override;
  void OnUnsubscribe() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>>
                          payload) override;

  // The scale, intensity, inversion and beyond-range patterns of every unit from the settings.
  void ReadLightbarSettings();
  // One pass of the controller, as the thread runs it after each wait; a pass that follows new
  // vertical guidance adds its age to the latency figures.
  void Step(DWORD now);
  const SLightbarLatency& GetLatency() const { return m_latency; }

  CLightbarController* GetController() const { return m_pController.get(); }
  const CLightbarUnit* GetUnit(int index) const { return m_apUnits[index].get(); }

 private:
  SLightbarMachine m_machine;
  std::unique_ptr<CLightbarUnit> m_apUnits[4];  // left vertical, horizontal, right vertical, forward/back
  std::unique_ptr<CLightbarController> m_pController;
  bool m_bNewVertical = false;
  SLightbarLatency m_latency;
};
