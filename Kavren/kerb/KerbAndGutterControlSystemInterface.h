#pragma once
// The kerb-and-gutter machines' valve control: for every positioning solution the steering,
// grade and slope deviations of the machine's control points from the design, each turned into
// a proportional drive of one valve on the GX739 valve modules, published as one
// CValveDriveContainer per cycle. Three classes fit it to the machine models: the Brenmark
// machines (models 0 and 3, no rear steering), the Quillon Q36 (model 1) and the Varnet V10
// (model 2, which has a machine stop and wet/dry moulds).
//
// Drive safety:
// - a steering channel keeps its last value through a cycle without a solution for at most
//   200 ms after that value arrived, then drives 0;
// - a direct drive from the controller-output calibration ends 500 ms after its last renewal;
// - a channel whose full-scale deviation is 0 has no scale and never drives (logged);
// - drive limits are taken within 0…255 in magnitude;
// - a new interface (program start, rebuild), a positioning failure or incomplete dimensions
//   (CDimensionsStatus other than 0), new dimensions (a mould change), the design unloaded (a
//   guidance line that takes guidance away) and 1000 ms without a solution (also when the next
//   solution is the first sign of it) bring every valve to zero and hold the drives there until the operator resets the
//   machine stop (UI event 133); the machine stop itself stays as it is.
//
// Runs on the I/O manager thread.

#include <array>
#include <memory>

#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/io/EmergencyStopTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "devices/j1939/ControlBoxStack.h"

class CCalibrationMeasureupSolution;
class CDimensionsStatus;
class CDirectValveDrive;
class CGuidableLine;
struct CGuidableElementLocation;

namespace kavren {

class CSteeringControllerKeys;

// The interface's output state, read by the positioning through GetOutputState: the path
// curvature between the two steering points (1/m) and the guidance line's direction at the front
// steering point (radians; 1e308 until the first guidance answer).
struct CKerbOutputState {
  double m_dCurvature = 0;
  double m_dFrontLineDirection = 1e308;
};

// The program-wide tick of the last valve output, on the program tick (GetCurrentTickCount) as
// the samples' time stamps are, for the positioning diagnostics.
DWORD GetLastValveOutputTick();

class CKerbAndGutterControlSystemInterface : public CControlSystemInterface, public CMachineStopFlag {
 public:
  enum EControllerKind : int32_t {
    eFrontSteering = 0,
    eRearSteering = 1,
    eSlope = 2,
    eFrontGrade = 3,
    eRearGrade = 4,
    eDefaultValve = 7,
  };
  static constexpr double kOffStringLine = 1e48;
  static constexpr double kNoNewValue = 1e38;
  static constexpr DWORD kHoldMs = 200;
  static constexpr DWORD kDirectDriveLifetimeMs = 500;
  static constexpr int32_t kDirectDriveLimit = 200;
  static constexpr unsigned kReengageEvent = 133;
  static constexpr unsigned kRebuildChannels = 42;
  static constexpr DWORD kLostPositioningMs = 1000;

  struct ControllerChannel {
    double scale = 0;  // 0: the channel does not drive
    int32_t nullPoint = 0;
    unsigned char valveIndex = 255;
    bool inverted = false;
    int32_t kind = eDefaultValve;
    int32_t maxDrive = 0;
    int32_t minDrive = 0;
    DWORD lastTick = 0;
    double lastValue = 0;
    bool hold = false;
  };

  // The deviations of one solution; 1e308 absent.
  struct CDeviations {
    double frontSteering = 1e308;
    double rearSteering = 1e308;
    double frontGrade = 1e308;
    double rearGrade = 1e308;
    double spare = 1e308;
    double slope = 1e308;
  };

  CKerbAndGutterControlSystemInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                       std::shared_ptr<C3DPositioningEngine> engine);
  ~CKerbAndGutterControlSystemInterface() override;

  using CControlSystemInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution> payload) override;
  void ProcessMessage(std::shared_ptr<const CDirectValveDrive> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDimensionsStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;

  const void* GetOutputState() override { return &m_outputState; }
  void ProcessTimeout(DWORD tick) override;
  void SetDesign(std::shared_ptr<C3DPositioningEngine> engine) override;
  void SetMachineStop(bool stop) override { m_bMachineStop = stop; }
  void HoldDrivesAtZero(const char* reason) override { HoldAtZero(reason); }

  CDeviations ComputeDeviations(const C3DSolution& solution);
  // One channel's entry; returns the signed drive.
  int32_t DriveController(DWORD now, double value, ControllerChannel& channel, CValveDriveContainer& container);

  bool IsMachineStopped() const { return m_bMachineStop; }
  // True while a fault holds the drives at zero until the operator's reset.
  bool IsHeldAtZero() const { return m_bHeldAtZero; }
  const CKerbOutputState& GetKerbOutputState() const { return m_outputState; }
  const ControllerChannel& GetChannel(int32_t kind) const { return *ChannelOfKind(kind); }
  const std::shared_ptr<CEmergencyStopTrigger>& GetEmergencyStopTrigger() const { return m_pStopTrigger; }

 protected:
  // Gives the module its two channels' valves 2m + 1 and 2m + 2 and appends its handler.
  void CreateValveModule(int module, int32_t kindA, int32_t kindB);
  ControllerChannel* ChannelOfKind(int32_t kind);
  const ControllerChannel* ChannelOfKind(int32_t kind) const;
  // Drives the given channels with the values, in order, and publishes the container. While a
  // fault holds the drives, every value becomes absent (zero drive).
  void DriveAndPublish(DWORD now, std::initializer_list<std::pair<int32_t, double>> values);
  // Every active channel at zero, published.
  void PublishZeroDrives(DWORD now);
  static void AppendZero(DWORD now, ControllerChannel& channel, CValveDriveContainer& container);
  void BuildChannels();
  // Every valve to zero, held there until the operator's release.
  void HoldAtZero(const char* reason);
  bool m_bMachineStop = false;

 private:
  struct CDirectEntry {
    std::shared_ptr<const CDirectValveDrive> drive;
    DWORD tick = 0;
  };
  void RegisterDesignHandles();
  double SlopeDeviation(const CGuidableElementLocation& result, const C3DSolution& solution) const;
  double FrontElevationPitchCorrection(const C3DSolution& solution) const;

  // Front grade, rear grade, front steering, rear steering, slope, default.
  std::array<ControllerChannel, 6> m_channels;
  std::vector<ControllerChannel*> m_vecActive;
  std::shared_ptr<const CCalibrationMeasureupSolution> m_pMeasureup;
  int m_nRearSteeringHandle = -1;
  int m_nFrontSteeringHandle = -1;
  int m_nFrontGradeHandle = -1;
  int m_nRearGradeHandle = -1;
  CKerbOutputState m_outputState;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  std::array<CDirectEntry, 7> m_directDrives;
  std::shared_ptr<CEmergencyStopTrigger> m_pStopTrigger;
  bool m_bHeldAtZero = false;
  bool m_bSolutionSeen = false;
  DWORD m_dwLastSolutionTick = 0;
};

// Models 0 and 3: rear grade, front steering, slope and front grade on modules 0 to 3.
class CKerbGutterBrenmarkControlInterface : public CKerbAndGutterControlSystemInterface {
 public:
  CKerbGutterBrenmarkControlInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                      std::shared_ptr<C3DPositioningEngine> engine);
  void ProcessSolution(const C3DSolution& solution) override;
};

// Model 1: grade and steering front and rear, and slope, on modules 0 to 2.
class CKerbGutterQuillonControlInterface : public CKerbAndGutterControlSystemInterface {
 public:
  CKerbGutterQuillonControlInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                     std::shared_ptr<C3DPositioningEngine> engine);
  void ProcessSolution(const C3DSolution& solution) override;
};

// Model 2: as model 1, with the machine stop (every channel at the off-string-line drive) and no
// slope drive on a wet/dry mould.
class CKerbGutterVarnetControlInterface : public CKerbAndGutterControlSystemInterface {
 public:
  CKerbGutterVarnetControlInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                    std::shared_ptr<C3DPositioningEngine> engine);
  using CKerbAndGutterControlSystemInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessSolution(const C3DSolution& solution) override;
  void ProcessTimeout(DWORD tick) override;

 private:
  bool m_bWetDryMold = false;
};

// The interface of the kerb machine model (0 to 3); none for another model.
std::shared_ptr<CKerbAndGutterControlSystemInterface> CreateKerbControlInterface(
    int model, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine);

}  // namespace kavren
