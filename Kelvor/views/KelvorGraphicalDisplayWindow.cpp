/*
 * Holds one table row for each section-view variant and uses the row's registry value to save and
 * restore the world extent of that view. Saving depends on the navigation model, restoring on
 * which configuration change arrived.
 */
#include "Kelvor/views/KelvorGraphicalDisplayWindow.h"

#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kNoSavedWorldModel = 10;
constexpr int kDesignLoadedChange = 1;
constexpr unsigned int kDesignLoadedParameter = 1;
constexpr int kWorldChange = 6;

// The rows must stay in the order of ESectionViewVariant, because GetSectionViewVariant uses the
// enumerator as the index: eStandaloneCrossSectionView is 2 and picks the third row.
const CSectionViewVariant kSectionViewVariants[] = {
    {"CStandaloneProfileView", "ProfileView", 11, 4, &regid::LastDesign::ProfileViewWorld},
    {"CSplitProfileView", "SplitProfileView", 55, 4, &regid::LastDesign::SplitProfileViewWorld},
    {"CStandaloneCrossSectionView", "CrossSectionView", 10, 5, &regid::LastDesign::CSVWorld},
    {"CSplitCrossSectionView", "SplitCrossSectionView", 54, 5, &regid::LastDesign::SplitCSVWorld},
};

}  // namespace

const CSectionViewVariant& GetSectionViewVariant(ESectionViewVariant variant) { return kSectionViewVariants[variant]; }

double GetSectionViewVerticalScaleBound(double scaleProviderValue) { return scaleProviderValue * 0.0001; }

bool SaveSectionViewWorld(const CSectionViewVariant& variant, const CKelvorRegKey& lastDesign, int navigationModel,
                          const CYawExtent& world) {
  if (navigationModel == kNoSavedWorldModel) return false;
  lastDesign.SetYawExtent(*variant.m_pWorldValue, world, eLogIfChanged);
  return true;
}

bool RestoreSectionViewWorld(const CSectionViewVariant& variant, const CKelvorRegKey& lastDesign, int change,
                             unsigned int parameter, CYawExtent* world) {
  // The parameter counts for change 1 alone: change 1 with parameter 2 leaves the world as it is,
  // while change 6 with parameter 2 restores it.
  const bool restore = (change == kDesignLoadedChange && parameter == kDesignLoadedParameter) || change == kWorldChange;
  if (!restore) return false;
  *world = lastDesign.GetYawExtent(*variant.m_pWorldValue);
  return true;
}
