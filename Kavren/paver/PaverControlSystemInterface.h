#pragma once
// CPaverControlSystemInterface: the base of the paver's two control-system interfaces, which
// feed another maker's 2D leveling system with the elevation deviation and cross slope from the
// 3D position instead of driving valves. It computes those values (with virtual elevation
// control, VEC), keeps and publishes the two sides' 2D offsets, runs the controller-output test
// of the calibration dialogs and writes debug positions to the machine bus.
//
// The output test drives only while fresh solutions arrive: a wait without a solution sends
// "no value" to the leveling system even while a test entry is set, and an entry that the
// dialog has not renewed for kDirectDriveTimeoutMs ends by itself.
//
// VEC starts paused and runs only after the operator switches the 2D system from manual to
// automatic while this interface watches; a system already in automatic when the interface is
// built (a restart, a reconnection after a fault) keeps VEC paused until the operator switches it
// again.
//
// In the same way no values reach the 2D system after the interface is built, or after
// positioning was lost for more than kFaultHoldMs, until the 2D system has reported manual: a
// screed left in automatic never starts moving again by itself when guidance comes back. Until
// then the 2D system gets "no value".
//
// Sides: 0 left, 1 right, 2 both (no mast selected). Runs on the I/O manager thread.

#include <array>
#include <memory>

#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/messages/NoValue.h"
#include "Kavren/messages/Paver2DControlSystemOffsets.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "devices/j1939/ControlBoxStack.h"

namespace kavren {

struct CPaverOutputValues {
  double elevation = kNoValue;  // deviation, metres
  double slope = kNoValue;      // percent
  double third = kNoValue;
};

class CPaverControlSystemInterface : public CControlSystemInterface {
 public:
  static constexpr DWORD kDirectDriveTimeoutMs = 500;
  static constexpr DWORD kFaultHoldMs = 1000;
  static constexpr int32_t kSlopeController = 2;
  static constexpr int32_t kLeftElevationController = 5;
  static constexpr int32_t kRightElevationController = 6;
  static constexpr int kDirectDriveKinds = 7;
  static constexpr int kVecResetChange = 18;
  static constexpr int kSensorSwapEvent = 98;
  static constexpr int kVecOffsetZeroEvent = 142;
  static constexpr int kVecFilterResetEvent = 143;

  CPaverControlSystemInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                               std::shared_ptr<C3DPositioningEngine> engine, int32_t offsetsKind = 4);
  ~CPaverControlSystemInterface() override;

  const void* GetOutputState() override { return m_abOutputState.data(); }
  void ProcessSolution(const C3DSolution& solution) override;
  void ProcessTimeout(DWORD tick) override;
  void SetDesign(std::shared_ptr<C3DPositioningEngine> engine) override { SetEngine(std::move(engine)); }
  void SetSideOffset(double metres, int side) override;

  using CControlSystemInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDirectValveDrive> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  virtual std::shared_ptr<CDeviceHandlerBase> GetLeftHandler() const { return nullptr; }
  virtual std::shared_ptr<CDeviceHandlerBase> GetRightHandler() const { return nullptr; }
  virtual std::shared_ptr<CDeviceHandlerBase> GetSingleHandler() const { return nullptr; }
  virtual void Output2DValues(const C3DSolution& solution) = 0;
  virtual void SendToSide(int side, const CPaverOutputValues& values, bool test) = 0;

  // The 2D system reports automatic (true) or manual.
  void SetVecRunning(bool automatic);
  bool IsVecPaused() const { return m_bVecPaused; }
  const CVirtualElevationController& GetVec() const { return m_vec; }
  const CPaver2DControlSystemOffsets& GetOffsets() const { return m_offsets; }
  bool IsDirectDriveActive() const;
  // Values are held back until the 2D system reports manual.
  bool IsHeldForOperator() const { return m_bHoldForOperator; }

  static int SelectedSide();
  // Deviation, slope percent and third value from the design at the cross-slope point.
  CPaverOutputValues VecElevation(const C3DSolution& solution);
  void PublishOffsets();
  // One VEC cycle: the controller's update, the offset setting moved by its step, its copy
  // published and, when asked for, its diagnostics record.
  void UpdateVec(double x, double y, double underMastError, double trailingEdgeError);
  void SendDebugPositions(const C3DSolution& solution, double elevation) const;

 protected:
  virtual void ApplySensorSwap();

 private:
  void ExpireDirectDrives(DWORD tick);
  // A new controller: empty windows and filters (the offset setting stays).
  void ResetVec();
  void OutputTestValues();

  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  int m_nControlType;
  CPaver2DControlSystemOffsets m_offsets;
  std::array<BYTE, 16> m_abOutputState{};
  struct SDirectDrive {
    std::shared_ptr<const CDirectValveDrive> drive;
    DWORD renewed = 0;
  };
  std::array<SDirectDrive, kDirectDriveKinds> m_aDirectDrives{};
  CVirtualElevationController m_vec;
  bool m_bVecPaused = true;
  bool m_bManualSeen = false;
  bool m_bAutomatic = false;
  bool m_bHoldForOperator = true;
  DWORD m_dwLastSolution = 0;
  bool m_bSolutionSeen = false;
  bool m_bPositioningLost = false;  // no solution for kFaultHoldMs, until the next one
};

}  // namespace kavren
