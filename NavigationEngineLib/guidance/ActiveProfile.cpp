/*
 * Moves the active profile's record between the navigation settings, the profile's file and the
 * message bus. Loading goes from the settings to the named file, and a failed read empties the
 * record; saving writes the settings first and then publishes the same shared record. Without a
 * registry, loading gives defaults and saving does nothing.
 */
#include "NavigationEngineLib/guidance/ActiveProfile.h"

#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {
CKelvorRegKey* NavigationKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetNavigationRegKey() : nullptr;
}

bool Publish(std::shared_ptr<const CActiveProfile> profile) {
  auto* message = new CMessage<CActiveProfile>(std::move(profile));
  message->Publish();
  return true;
}
}  // namespace

void CActiveProfile::Load() {
  namespace n = regid::Navigation;
  CKelvorRegKey* key = NavigationKey();
  if (!key) {
    m_strProfileName.clear();
    m_bInverted = false;
    m_nOrigin = 0;
    return;
  }
  m_strProfileName = key->GetString(n::X2DHEXActiveProfile);
  m_bInverted = key->GetBool(n::X2DHEXProfileInverted);
  m_nOrigin = key->GetULong(n::X2DHEXCurrentOrigin);
}

void CActiveProfile::Save() const {
  namespace n = regid::Navigation;
  CKelvorRegKey* key = NavigationKey();
  if (!key) return;
  key->SetString(n::X2DHEXActiveProfile, m_strProfileName, eLogIfChanged);
  key->SetBool(n::X2DHEXProfileInverted, m_bInverted, eLogIfChanged);
  key->SetULong(n::X2DHEXCurrentOrigin, m_nOrigin, eLogIfChanged);
}

std::shared_ptr<CActiveProfile> LoadActiveProfile() {
  auto record = std::make_shared<CActiveProfile>();
  record->Load();
  // Returning here skips the reset below, so a stored origin of 2 stays 2 though there is no
  // profile.
  if (record->m_strProfileName.empty()) return record;
  auto profile = std::make_shared<C2DHexProfile>(record->m_strProfileName);
  // A stored name that could leave the profile folder names no profile.
  if (IsAcceptableProfileName(record->m_strProfileName) &&
      C2DHexProfile::LoadProfile(GetProfileFileName(record->m_strProfileName), *profile)) {
    // Attached only after a successful read, so a half-filled profile never reaches the record.
    record->m_pProfile = std::move(profile);
    return record;
  }
  // Only the record is reset; the settings keep the name, so a later load tries the file again.
  record->m_strProfileName.clear();
  record->m_bInverted = false;
  record->m_nOrigin = 0;
  return record;
}

bool SaveAndPublishActiveProfile(const std::shared_ptr<CActiveProfile>& profile) {
  if (!profile) return false;
  profile->Save();
  return Publish(profile);
}

bool PublishNoActiveProfile() { return Publish(std::make_shared<CActiveProfile>()); }

uint32_t StepOrigin(CActiveProfile& profile) {
  const size_t pieces = profile.m_pProfile ? profile.m_pProfile->GetPieceCount() : 0;
  // With 3 pieces the vertices are 0 to 3, so 2 goes to 3 and 3 to 0. An origin past the end, or a
  // record without a profile, also gives 0.
  profile.m_nOrigin = profile.m_nOrigin < pieces ? profile.m_nOrigin + 1 : 0;
  return profile.m_nOrigin;
}
