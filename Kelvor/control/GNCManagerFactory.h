#pragma once
// The choice of blade control manager. The I/O manager asks CGNCManagerBase::GetManagerFactory
// for a factory at each rebuild and re-creates its manager only when the factory's type
// identifier differs from the last one's (or a rebuild was asked for), so asking twice for the
// same machine, guidance method and sensor set keeps the running manager.
//
// The choice is a table over the machine type, whether the vertical guidance method is a 3D one,
// the guidance sensor of each side and the electric masts (configured and fitted now): one row a
// manager kind, first matching row wins; no matching row answers the factory of no manager.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "Kelvor/control/GNCManagerBase.h"

class CGNCDevices;

enum class EGNCManagerKind : int {
  eValvecalDozer,
  eValvecalGrader,
  eCompactor3D,
  eDozer3DTotalStation,
  eDozer3DLaser,
  eDozer3D,
  eDozer2DDualLaserEM,
  eDozer2DSingleLaserEMDualLift,
  eDozer2DDualLift,
  eDozer2DSingleLaserEMKit,
  eDozer2DKit,
  eGrader3DTotalStation,
  eGrader3DLaser,
  eGrader3D,
  eGrader2DDualLaserEM,
  eGrader2DDualLift,
  eGrader2DKitEM,
  eGrader2DKit,
  eDozerKWOBL,
  eNone,
};

// The class name of a kind's manager; "EmptyType" for none.
const char* GetGNCManagerName(EGNCManagerKind kind);

// What the choice reads.
struct CGNCManagerSelectionInputs {
  int m_nMachineType = 0;
  bool m_b3DMethod = false;  // the vertical guidance method is one of the seven 3D methods (0 to 6)
  int m_nLeftSensor = 0;     // guidance sensor per side: 3 laser, 4 sonic
  int m_nRightSensor = 0;
  bool m_bTotalStation = false;   // mast sensor type 3
  bool m_bLaserSystem = false;    // system type 27 to 31
  bool m_bLeftMastSetEM = false;  // configured mast type 1 (electric mast)
  bool m_bRightMastSetEM = false;
  bool m_bLeftMastNowEM = false;  // current mast type 1
  bool m_bRightMastNowEM = false;
};
// The inputs as the settings hold them now.
CGNCManagerSelectionInputs ReadGNCManagerSelectionInputs();

// mode: the I/O manager's manager mode, 2 valve calibration, any other the working managers.
EGNCManagerKind SelectGNCManagerKind(int mode, const CGNCManagerSelectionInputs& inputs);

// The manager type of the factory of no manager.
struct EmptyType {};

// The device assembly behind the I/O manager's interface to it; null for none.
CGNCDevices* AsGNCDevices(CGNCDeviceManager* devices);

// A process-wide counter from 0: each manager type takes the next value the first time its
// factory is asked for its identifier.
uint32_t NextGNCManagerTypeId();

// The factory of manager type T, which is built from (I/O manager, J1939 stack, device assembly).
template <class T>
class CManagerFactory : public CGNCManagerBase::CManagerFactoryBase {
 public:
  uint32_t GetTypeId() const override {
    static const uint32_t id = NextGNCManagerTypeId();
    return id;
  }
  // Null for EmptyType, and when memory is exhausted.
  std::unique_ptr<CGNCManagerInterface> Create(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                               CGNCDeviceManager* devices) override {
    if constexpr (std::is_same_v<T, EmptyType>) {
      static_cast<void>(ioManager), static_cast<void>(stack), static_cast<void>(devices);
      return nullptr;
    } else {
      try {
        return std::make_unique<T>(ioManager, stack, AsGNCDevices(devices));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
  }
};
