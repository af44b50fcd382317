#pragma once
// What the registry object asks of code that sits above the settings library: the machine
// object's mast, valve and lightbar facts, the developer-menu switch and the two resets of the
// vertical-guidance store keys. Each is a process-wide hook that its owner registers at start-up;
// until then a safe answer is given (read from the registry where the settings themselves say
// it, otherwise "no").

#include <functional>

#include "host/win/WinTypes.h"

class CRegistry;

// The machine object's answers. The default implementation reads the registry object's entries
// (defined with it, in Registry.cpp).
class CRegistryMachineFacts {
 public:
  virtual ~CRegistryMachineFacts() = default;

  // Machine\Application\MastSensorType is 4 or 5.
  virtual bool HasElectricMasts(const CRegistry& registry) const;
  // One mast, mounted at location 4 (Machine\Dimensions\MastMountingLocation).
  virtual bool HasSingleMastAtLocation4(const CRegistry& registry) const;
  // MastSensorType 5, or 4 with CurrentLeftMastType (CurrentRightMastType) not 0.
  virtual bool IsLeftMastFitted(const CRegistry& registry) const;
  virtual bool IsRightMastFitted(const CRegistry& registry) const;
  // 0 to 4; without a machine object: 2 when only the right mast is fitted, else 1.
  virtual int GetMastSideCode(const CRegistry& registry) const;
  // The valve layout: neither until the machine object says.
  virtual bool HasLiftAndTiltValves(const CRegistry& registry) const;
  virtual bool HasTwoLiftValves(const CRegistry& registry) const;
  // Machine\Application\Lightbar is not 0.
  virtual bool HasLightbar(const CRegistry& registry) const;
};

// The registered facts (null restores the default ones); the object must outlive its use.
void SetRegistryMachineFacts(const CRegistryMachineFacts* facts);
const CRegistryMachineFacts& GetRegistryMachineFacts();

// True when the developer menu is enabled; false until the application registers its test.
void SetDeveloperMenuEnabledHook(std::function<bool()> hook);
bool IsDeveloperMenuEnabled();

// The vertical-guidance settings' resets of their transient store keys (partial or full) and of
// their design-related store keys; nothing happens until the guidance settings register them.
void SetVerticalGuidanceResetHooks(std::function<void(bool partial)> transient, std::function<void()> design);
// The design-related reset alone (the transient one stays as it is).
void SetDesignVerticalGuidanceResetHook(std::function<void()> design);
void ResetTransientVerticalGuidanceKeys(bool partial);
void ResetDesignVerticalGuidanceKeys();
