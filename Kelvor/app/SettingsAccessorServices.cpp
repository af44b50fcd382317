#include "Kelvor/app/SettingsAccessorServices.h"

#include <memory>
#include <string>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "ShellLib/LatestMessageStore.h"
#include "settings/schema/MachineCodes.h"

CAccessorMachineFacts MakeAccessorMachineFacts(const CMachine* machine) {
  CAccessorMachineFacts facts;
  if (!machine) return facts;
  const CMachine& m = *machine;
  facts.m_nMachineType = m.m_nMachineType;
  facts.m_bIsGrader = m.m_bIsGrader;
  facts.m_bIsMillerPlaner = m.m_bIsMillerPlaner;
  facts.m_bIsDozerLike = m.m_bIsDozerLike;
  facts.m_bIsScraperFamily = m.m_bIsScraperFamily;
  facts.m_bIsCompactorFamily = m.m_bIsCompactorFamily;
  facts.m_bCompactionVariant1 = m.m_bCompactionVariant1;
  facts.m_bCompactionVariant2 = m.m_bCompactionVariant2;
  facts.m_bIsExcavatorFamily2 = m.m_bIsExcavatorFamily2;
  facts.m_bIsExcavatorOrTowedScraperGNSS = m.m_bIsExcavatorOrTowedScraperGNSS;
  facts.m_bIsKWOBLTTT = m.m_bIsKWOBLTTT;
  facts.m_bIs3DSystem = m.m_bIs3DSystem;
  facts.m_bIsTotalStationSystem = m.m_bIsTotalStationSystem;
  facts.m_bIsGNSSSystem2 = m.m_bIsGNSSSystem2;
  facts.m_bIsMast2D = m.m_bIsMast2D;
  facts.m_nCurrentMastMountingLocation = m.m_nCurrentMastMountingLocation;
  return facts;
}

void RegisterSettingsAccessorServices() {
  CSettingsAccessorHooks hooks;
  hooks.m_machineFacts = [] {
    const std::shared_ptr<const CMachine> machine = GetMachine();
    CAccessorMachineFacts facts = MakeAccessorMachineFacts(machine.get());
    if (machine) {
      // The fitted masts and the system type follow the settings, not the machine object's
      // construction.
      facts.m_bIsLeftMastFitted = IsLeftMastFitted();
      facts.m_bIsRightMastFitted = IsRightMastFitted();
      facts.m_bIs3DSystemType = Is3DSystemType(GetSystemType());
    }
    return facts;
  };
  // An excavator's "blade" is its current bucket: its width is the bucket's cutting-edge width.
  // A bucket carries no height of its own, so the height stays absent and its readers take their
  // fallbacks.
  hooks.m_currentBucketDimension = [](bool height) { return height ? kNoValue : GetCurrentExcavatorBucket().Width(); };
  hooks.m_namedAlignmentName = [](LONG id, std::string* name) {
    const std::shared_ptr<const CNamedAlignmentNameList> list =
        KeepLatestMessage::GetLatest<CNamedAlignmentNameList>::Get(0);
    if (!list) return false;
    *name = list->GetName(static_cast<uint16_t>(id));
    return true;
  };
  SetSettingsAccessorHooks(std::move(hooks));
}

void UnregisterSettingsAccessorServices() { SetSettingsAccessorHooks({}); }
