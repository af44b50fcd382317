#pragma once
// CStandardBladeCalculator: the standard position calculator with what the blade machines add
// around the position: their device set (StandardDeviceSet.h), blade control (BladeControl.h)
// with the automatic valve calibration and the valve calibration files, and the compaction
// meter records. The dozer and grader calculators derive from it.
//
// Blade control goes first when the calculator goes: its destructor stops the valves while the
// handlers of the device set still exist (the I/O manager destroys them after the calculator).
// I/O manager thread only.

#include <memory>

#include "Kelvor/position/BladeControl.h"
#include "Kelvor/position/CompactionMeterRecords.h"
#include "Kelvor/position/StandardDeviceSet.h"
#include "Kelvor/position/StandardMachinePositionCalculator.h"
#include "host/mfc/String.h"

class CControlsStateInterface;

// What the factory gives a blade machine's calculator beyond the standard calculator's parts.
struct CBladeMachineParts {
  // The program's services (over the controls state manager below) when none is given.
  std::shared_ptr<CBladeControlServices> pServices;
  CControlsStateInterface* pControls = nullptr;
  CBladeControl::CFacts control;
  // Without a list no device set is made (the calculator's tests give their handlers).
  CDeviceHandlerList* pDeviceList = nullptr;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> pStack;
  CStandardDeviceSetConfig deviceSet;
  unsigned uControlledValves = 0;  // GetAutoControlsState(0) at construction
  bool bUsingBladeCrossSlopeSensor = false;
  bool bSideshiftOnOneSideOnly = false;  // IsAutoControlActiveOnOneSideOnly
};

// The parts of the configured machine, read from the settings.
CBladeMachineParts ReadBladeMachineParts(CControlsStateInterface* controls, CDeviceHandlerList* list,
                                         std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack);

class CStandardBladeCalculator : public CStandardMachinePositionCalculator {
 public:
  CStandardBladeCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                           CStandardCalculatorSettings settings, CBladeMachineParts parts,
                           std::unique_ptr<COrientationEstimator> orientation = nullptr,
                           std::unique_ptr<CPitchEstimator> pitch = nullptr);
  ~CStandardBladeCalculator() override;

  using CStandardMachinePositionCalculator::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EInterlockState, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EDeadbandStatusChange, unsigned int>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>> payload) override;

  void OnOB587Data(const COB587SensorData& record) { m_compaction.OnOB587Data(record); }
  void OnHarnikData(const CHarnikSensorData& record) { m_compaction.OnHarnikData(record); }
  void OnDetectedMachineType(int type) { m_pBladeControl->OnDetectedMachineType(type); }
  void OnConfigurationChange(unsigned code, unsigned parameter = 0) override;
  void OnSimpleUIEvent(unsigned code, unsigned parameter) override;
  void OnRequest(const std::shared_ptr<const CRequest>& request) override;
  void OnRequestUpdate(const CRequestUpdate& update) override;

  CBladeControl& GetBladeControl() { return *m_pBladeControl; }
  const CCompactionMeterRecords& GetCompaction() const { return m_compaction; }
  const CStandardDeviceSetLinks& GetLinks() const { return m_devices; }
  // Hands the valve handlers to blade control (the device set's, or a test's).
  void SetValveHandlers(CValveModuleDeviceHandler* main, CValveModuleDeviceHandler* aux);

 protected:
  // The controllers' update interval (ms): 166.67 or 100 with a total station by its type, else
  // 10 ms times the receivers' output interval.
  double GetControllerInterval() const;
  const CBladeMachineParts& GetParts() const { return m_parts; }
  CBladeControlServices& GetServices() { return *m_pServices; }
  int GetSource(int side) const;

  void AfterCalculation(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters,
                        const CMachinePositionStatus& status, DWORD now) override;
  void OnControlsAccuracyLost() override;
  void DoPeriodicProcessing(DWORD now) override;
  // The standard snapshot with the compaction meters' latest records.
  std::shared_ptr<CCANSensorDiagnostics> GetCANSensorDiagnostics() override;

 private:
  CStandardDeviceSetCallbacks MakeCallbacks();
  void ReconfigureFilters(bool slopeOnly);

  // The token the handlers' callbacks hold weakly: gone with the calculator.
  std::shared_ptr<bool> m_pSelf = std::make_shared<bool>(true);
  CBladeMachineParts m_parts;
  std::shared_ptr<CBladeControlServices> m_pServices;
  CCompactionMeterRecords m_compaction;
  CStandardDeviceSetLinks m_devices;
  std::unique_ptr<CBladeControl> m_pBladeControl;
  std::shared_ptr<const CRequest> m_pCalibrationRequest;
};
