/*
 * Answers a navigation processor's questions about the machine and passes its requests on to the
 * application. Machine facts are gathered anew on each call, from the settings first, then the
 * position status, then the machine object, so a later source can replace or add to an earlier
 * one. The other overrides go through the hooks given at creation, and each callable hook may be
 * left unset.
 */
#include "Kelvor/navigation/KelvorNavigationServices.h"

#include "Kelvor/machine/Machine.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"

namespace {

class CKelvorNavigationServices final : public CNavigationProcessorServices {
 public:
  explicit CKelvorNavigationServices(CKelvorNavigationHooks hooks) : m_hooks(std::move(hooks)) {}

  CNavigationMachineFacts GetMachineFacts() override {
    CNavigationMachineFacts facts;
    // Without a registry, a dimensions key or a blade width entry, the width keeps the default of
    // the facts structure.
    if (CRegistry* registry = GetRegistry()) {
      CKelvorRegKey* dimensions = registry->GetDimensionsRegKey();
      // An excavator has no blade entry: its width is the current bucket's (below).
      if (dimensions && dimensions->FindEntry(regid::Dimensions::BladeWidth))
        facts.m_dBladeWidth = dimensions->GetDouble(regid::Dimensions::BladeWidth);
    }
    const CPositionStatusFacts& status = GetPositionStatusFacts();
    facts.m_bFullRotationGuidance = status.m_bFullRotationGuidance;
    facts.m_bIsExcavator = status.m_bIsExcavator;
    // The shared pointer keeps the machine alive while its fields are copied. With no machine, the
    // facts from the settings and the status stand alone.
    if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
      facts.m_nMachineType = machine->m_nMachineType;
      facts.m_bHasBladePitchSensor = machine->m_bHasBladePitchSensor;
      // Either source is enough: a status of false with a machine of the excavator family still
      // gives true.
      facts.m_bIsExcavator = facts.m_bIsExcavator || machine->m_bIsExcavatorFamily;
      // The variable-angle boom: its intermediate joint is a joint of the arm of its own.
      facts.m_bSecondBucketEdge = machine->m_bIsExcavatorVABoom;
      // An excavator's blade is its current bucket.
      if (machine->m_bIsExcavatorFamily2) facts.m_dBladeWidth = GetMachineDimension(regid::Dimensions::BladeWidth);
      facts.m_bSupportsSensorAugmentation = machine->m_bIsLaserAugmented;
      facts.m_nCurrentMastMountingLocation = machine->m_nCurrentMastMountingLocation;
    }
    return facts;
  }
  BYTE GetAutoControlsState(int selector) override {
    // An unset hook reads as state 0 for every selector.
    return m_hooks.m_autoControlsState ? m_hooks.m_autoControlsState(selector) : 0;
  }
  void ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo,
                      bool question) override {
    if (m_hooks.m_messageBox)
      m_hooks.m_messageBox(title, text, whatToDo, question);
    else
      CNavigationProcessorServices::ShowMessageBox(title, text, whatToDo, question);
  }
  CAvoidanceZoneReaderOptions GetAvoidanceZoneReaderOptions() override { return m_hooks.m_avoidanceZoneOptions; }
  void OnDesignLoaded(const std::string& path, const C3DCoord& referencePoint) override {
    if (m_hooks.m_designLoaded) m_hooks.m_designLoaded(path, referencePoint);
  }
  std::shared_ptr<const CMachinePosition> GetLatestMachinePosition(DWORD maximumAgeMs) override {
    return m_hooks.m_latestPosition ? m_hooks.m_latestPosition(maximumAgeMs)
                                    : CNavigationProcessorServices::GetLatestMachinePosition(maximumAgeMs);
  }

 private:
  // Const, so the hook tested for being set is the same one then called.
  const CKelvorNavigationHooks m_hooks;
};

}  // namespace

std::shared_ptr<CNavigationProcessorServices> CreateKelvorNavigationServices(CKelvorNavigationHooks hooks) {
  return std::make_shared<CKelvorNavigationServices>(std::move(hooks));
}
