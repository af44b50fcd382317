// The main window's settings, read and written through the program's registry object.

#include <algorithm>
#include <cstring>

#include "Kelvor/app/MainFrameHost.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

// Reads and writes the main window's navigation, display, receiver-record and blade settings
// through the registry object, which each method fetches anew with GetRegistry, so nothing is
// cached between calls. Without a registry object the getters give 0, an empty list or false, and
// the setters do nothing. The two coordinate-system methods mirror each other, converting between
// the host's plain byte records and the registry's record class under one shared identifier.
int CMainFrameHost::GetNavigationModel() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetNavigationRegKey()->GetByte(regid::Navigation::Model) : 0;
}

void CMainFrameHost::StoreDisplayIntensity(BYTE level) {
  if (CRegistry* registry = GetRegistry())
    registry->GetCommonApplicationRegKey()->SetByte(regid::CommonApplication::DisplayIntensity, level, eLogIfChanged);
}

std::vector<CReceiverConfigRecord> CMainFrameHost::GetStoredCoordinateSystemRecords() {
  std::vector<CReceiverConfigRecord> records;
  CRegistry* registry = GetRegistry();
  if (!registry) return records;
  for (const CReceiverConfigurationRecord& stored :
       registry->GetNavigationRegKey()->GetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords)) {
    // The stored byte form is the common ground of the two record types: AppendStored produces it
    // here and FromStored takes it back when the records are written.
    std::vector<BYTE> bytes;
    stored.AppendStored(&bytes);
    CReceiverConfigRecord record{};
    std::memcpy(record.data(), bytes.data(), record.size());
    records.push_back(record);
  }
  return records;
}

// Hands over the whole list in one call and keeps its order; an empty list is passed on as well.
void CMainFrameHost::StoreCoordinateSystemRecords(const std::vector<CReceiverConfigRecord>& records) {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  std::vector<CReceiverConfigurationRecord> stored;
  for (const CReceiverConfigRecord& record : records) {
    stored.push_back(CReceiverConfigurationRecord::FromStored(record.data()));
  }
  registry->GetNavigationRegKey()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, stored,
                                                                   eLogIfChanged);
}

bool CMainFrameHost::GetBladeAntennaSettings(bool graderWithMasts, CBladeAntennaSettings* settings) {
  namespace dims = regid::Dimensions;
  CRegistry* registry = GetRegistry();
  if (!registry) return false;
  CKelvorRegKey* key = registry->GetDimensionsRegKey();
  // Only a grader with masts consults the stored bolt hole; otherwise hole 1 is used, whatever the
  // registry holds.
  settings->m_nBoltHole = graderWithMasts ? key->GetByte(dims::CurrentBoltHole) : 1;
  // Holes count from 1 but the arrays from 0, so this check must come before the index is formed:
  // hole 3 reads element 2, while a stored 0 would give -1.
  if (settings->m_nBoltHole < 1 || settings->m_nBoltHole > dims::kBoltHoleCount) return false;
  const int i = settings->m_nBoltHole - 1;
  settings->m_dBladeWidth = key->GetDouble(dims::BladeWidth);
  settings->m_dBladeWidthTolerance = key->GetDouble(dims::BladeWidthTolerance);
  settings->m_nMastMountingLocation = key->GetByte(dims::MastMountingLocation);
  settings->m_dLeftIn = key->GetDouble(dims::LeftAntennaInFromBladeTip_n[i]);
  settings->m_dLeftBack = key->GetDouble(dims::LeftAntennaBackFromCuttingEdgeBolts_n[i]);
  settings->m_dLeftUp = key->GetDouble(dims::LeftMastTopHeightAboveBolts_n[i]);
  settings->m_dRightIn = key->GetDouble(dims::RightAntennaInFromBladeTip_n[i]);
  settings->m_dRightBack = key->GetDouble(dims::RightAntennaBackFromCuttingEdgeBolts_n[i]);
  settings->m_dRightUp = key->GetDouble(dims::RightMastTopHeightAboveBolts_n[i]);
  // The centre mast has one set of dimensions, not one per bolt hole. For other mounting locations
  // the centre fields keep what the caller had in them.
  if (settings->m_nMastMountingLocation == 6 || settings->m_nMastMountingLocation == 7) {
    settings->m_dCentreIn = key->GetDouble(dims::CentreAntennaInFromBladeTip_1);
    settings->m_dCentreBack = key->GetDouble(dims::CentreAntennaBackFromCuttingEdgeBolts_1);
    settings->m_dCentreUp = key->GetDouble(dims::CentreMastTopHeightAboveBolts_1);
  }
  return true;
}
