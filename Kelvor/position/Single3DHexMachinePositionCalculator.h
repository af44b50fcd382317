#pragma once
// CSingle3DHexMachinePositionCalculator: the position calculator of an excavator whose body
// carries one 3D positioning sensor on a mast (one GNSS antenna or a total-station target). The
// body heading comes from the vector between the sensor and the body's centre of rotation,
// which a centre-of-rotation solver (HexCORSolver.h) fits while the operator swings the body;
// the measure-up gives the same vector in machine space. Everything else is the excavator
// calculator's.
//
// After every solver step the solver's status goes out in a J1939 broadcast (PGN 65482). The
// broadcast transfer of 59 bytes takes longer than the 100 ms between steps: while one runs the
// stack refuses the next, which is no error (the next step sends fresh figures), so at most one
// transfer is ever in flight.
//
// Runs on the I/O manager thread like every calculator; no locks.

#include <memory>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/HexCORSolver.h"
#include "devices/j1939/J1939Message.h"

class CJ1939_Stack;

class CSingle3DHexMachinePositionCalculator : public CExcavatorMachinePositionCalculator {
 public:
  using CExcavatorMachinePositionCalculator::ProcessMessage;

  // Which sensor the mast carries (mast sensor types 2 and 3).
  enum ESource { eNoSource, eGNSS, eTotalStation };
  static constexpr uint32_t kStatusPGN = 65482;  // proprietary B, group extension 0xCA
  static constexpr int kBenchBeforeGuidance = 27;
  static constexpr LONG kSnapshotNotification = 4;
  static constexpr const char* kReportPath = "\\SystemSnap\\CircleFit.txt";

  // `stack` sends the status broadcast (none without one); `devices` make the excavator's device
  // set (ExcavatorDeviceSet.h). The dimension steps run once here; a subclass that reads its
  // configuration elsewhere runs them again.
  CSingle3DHexMachinePositionCalculator(CCollaborators collaborators,
                                        std::shared_ptr<CArmSensorCalibration> calibration, ESource source,
                                        std::shared_ptr<CJ1939_Stack> stack, CExcavatorDeviceParts devices = {});
  ~CSingle3DHexMachinePositionCalculator() override;

  // Changes 40 and 41 (the GNSS accuracy settings) and UI event 123 restart the fit.
  void OnConfigurationChange(unsigned code, unsigned parameter = 0) override;
  void OnSimpleUIEvent(unsigned code, unsigned parameter) override;
  // A system snapshot (kind 4) gets the solver's report.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void OnGPSPositionData(const CGPSPositionData& record) override;

  ESource GetSource() const { return m_eSource; }
  CHexCORSolver* GetSolver() const { return m_pSolver.get(); }
  const C3DCoord& GetHeldBaseline() const { return m_heldBaseline; }
  const C3DCoord& GetSolverBaseline() const { return m_solverBaseline; }
  const CHexMeasureUp& GetHexMeasureUp() const { return m_measureUp; }
  bool IsCORFromSensors() const { return m_bCORFromSensors; }

 protected:
  void OnConfigurationChanged() override;
  void LoadMachineDimensions() override;
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status,
                                                      bool benchFlag) override;
  int StartBench(const CRequest& request) override;
  int CalculateBench(int minimumCount, int minimumPositions, std::vector<CBenchCluster>* clusters) override;
  void UpdateSensorStatuses(CMachinePositionStatus& status) override;
  void TakeMasterPosition() override;
  void TakeAveragedMasterPosition() override;
  void OnTotalStationReadingReceived(const CQYJSensorData& reading) override;
  void AddOutlinePoints(CExcavatorMachinePosition& position) override;

  virtual void StepSolverWithTotalStation(const CQYJSensorData& reading, bool bad);
  virtual void StepSolverWithGNSS(const C3DCoord& position, bool bad);
  // The measure-up of the mast the sensor is on (the registry's left or right one).
  virtual void LoadHexMeasureUp(CHexMeasureUp* record) const;
  // The machine-space offset from the mast top to the sensor: (0, 0, target offset) for a
  // total-station target, the antenna's phase-centre offset for a GNSS antenna.
  virtual C3DCoord ReadMasterOffset() const;

 private:
  bool InGuidance() const { return m_pSolver && m_pSolver->GetState() == CCORSolver::eGuidance; }
  void RestoreSavedBuffer();
  void SendStatusBroadcast();

  const ESource m_eSource;
  std::shared_ptr<CJ1939_Stack> m_pStack;
  std::unique_ptr<CHexCORSolver> m_pSolver;
  bool m_bCORFromSensors = false;
  CHexMeasureUp m_measureUp;
  // The sensor-to-COR vector (site frame) of the last solver step, absent outside Guidance.
  C3DCoord m_solverBaseline = GetInvalidCoord();
  // The last complete baseline; before the first one, the check vector of the dimension step.
  C3DCoord m_heldBaseline = GetInvalidCoord();
  // A buffer restored from the settings describes where the machine stood when it was saved,
  // not where it stands now: it is never guided on (the dimension step discards it).
  bool m_bRestoredBuffer = false;
  CJ1939Message m_statusMessage;  // reused: a step's broadcast allocates nothing
  // The precisions (m) of the last position of the configured antenna, for the broadcast.
  double m_dLastHorizontalPrecision = kNoValue;
  double m_dLastVerticalPrecision = kNoValue;
};
