/*
 * Keeps a section view's world window in the last design's registry key, under the entry its
 * variant selects. Saving and restoring both need an initialised view and that key, and do nothing
 * without them.
 */
#include "Kelvor/views/SectionViews.h"

#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"

CKelvorSectionView::CKelvorSectionView(HANDLE startEvent, bool lowAccuracyFollow, ESectionViewVariant variant)
    : CSectionView(startEvent, lowAccuracyFollow), m_eVariant(variant) {}

void CKelvorSectionView::SaveWorldRect() {
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  if (!lastDesign || !IsInitialised()) return;
  SaveSectionViewWorld(GetSectionViewVariant(m_eVariant), *lastDesign, GetDesignModel(), GetWorldExtent());
}

void CKelvorSectionView::ProcessMessage(std::shared_ptr<const CChange> message) {
  CSectionView::ProcessMessage(message);
  if (!message || !IsInitialised()) return;
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  CYawExtent world;
  // The base view has already handled the message; world is applied only when the helper accepts
  // this event and parameter.
  if (lastDesign && RestoreSectionViewWorld(GetSectionViewVariant(m_eVariant), *lastDesign,
                                            static_cast<int>(message->GetEvent()), message->GetParam(), &world))
    RestoreWorldRect(world);
}
