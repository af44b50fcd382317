#include "Kelvor/app/ProfileDialogServices.h"

#include <atomic>
#include <string>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/runscreen/DrawableProfile.h"
#include "Kelvor/runscreen/ProfileDrawer.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace {

// Logs once per run that an editing step the dialogs offer is not built.
void LogNotBuilt(std::atomic<bool>& logged, const char* what) {
  if (!logged.exchange(true)) AppLog(eTraceInfo, "2D excavator profile %s: not built yet - ignored", what);
}

std::atomic<bool> g_editingLogged{false};

// A copy of the engine's profile as the run screen's profile drawers read it. The bucket is not
// known to the dialogs' profile yet.
class CDrawnHexProfile final : public CDrawableProfile {
 public:
  explicit CDrawnHexProfile(const C2DHexProfile& profile) : m_profile(profile) {
    CDistanceUnitsDescriptor units;
    MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
    m_dFactor = units.m_dFactor > 0 ? units.m_dFactor : 1.0;
  }

  std::string GetName() const override { return m_profile.GetName(); }
  void SetName(const std::string& name) override { m_profile.SetName(name); }
  size_t GetSegmentCount() const override { return m_profile.GetPieceCount(); }
  CProfileVector GetSegment(size_t k) const override { return m_profile.GetPieces().at(k - 1); }
  size_t GetActiveIndex() const override { return static_cast<size_t>(m_profile.GetCursor()); }
  void SetActiveIndex(size_t index) override {
    while (GetActiveIndex() < index && m_profile.StepForward()) {
    }
    while (GetActiveIndex() > index && m_profile.StepBack()) {
    }
  }
  bool IsAtStart() const override { return m_profile.IsAtStart(); }
  CProfileVector GetBucketPosition() const override { return {kNoValue, kNoValue}; }
  CProfileVector GetReferenceOrigin() const override { return {}; }
  double GetUnitsFactor() const override { return m_dFactor; }
  void AddSegmentFromDisplay(double dx, double dy) override {
    m_profile.InsertAtCursor({dx / m_dFactor, dy / m_dFactor});
  }
  void ClearSegments() override { m_profile = C2DHexProfile(m_profile.GetName()); }

 private:
  C2DHexProfile m_profile;
  double m_dFactor = 1.0;
};

// The dialogs' profile over the guidance engine's profile and its file.
class CHexProfileEditingModel final : public CProfileEditingModel {
 public:
  explicit CHexProfileEditingModel(const std::string& name) : m_profile(name) {}

  std::string GetName() const override { return m_profile.GetName(); }
  void SetName(const std::string& name) override { m_profile.SetName(name); }
  bool Load(const std::string& path) override {
    C2DHexProfile loaded;
    if (!C2DHexProfile::LoadProfile(path, loaded)) return false;
    m_profile = loaded;
    return true;
  }
  bool Save(const std::string& path) override { return C2DHexProfile::SaveProfile(path, m_profile); }
  int GetPointCount() const override { return static_cast<int>(m_profile.GetPieceCount()); }
  bool CanMirror() const override { return m_profile.HasPoints(); }
  void Mirror() override { m_profile.AppendMirror(false); }
  void SelectNextPoint() override { m_profile.StepInDirection(); }
  void SelectPreviousPoint() override { m_profile.StepAgainstDirection(); }
  void InsertPoint() override { LogNotBuilt(g_editingLogged, "point editing"); }
  bool CanDeleteSelectedPoint() const override { return false; }
  void DeleteSelectedPoint() override { LogNotBuilt(g_editingLogged, "point editing"); }
  bool AddPointAtBucket() override {
    LogNotBuilt(g_editingLogged, "point editing");
    return false;
  }
  void MoveSelectedPoint(double, double) override { LogNotBuilt(g_editingLogged, "point editing"); }
  void SetOrigin(const C3DCoord&) override {}
  void SetBucketPosition(const C3DCoord&) override {}
  std::shared_ptr<CProfileEditingModel> Clone() const override {
    return std::make_shared<CHexProfileEditingModel>(*this);
  }
  void CopyFrom(const CProfileEditingModel& other) override {
    if (const auto* profile = dynamic_cast<const CHexProfileEditingModel*>(&other)) m_profile = profile->m_profile;
  }
  // The profile with its title and scale bar, as the selection dialog shows it.
  void Draw(HDC dc, const RECT& area) const override {
    C2DProfileDrawer drawer(nullptr, std::make_shared<CDrawnHexProfile>(m_profile));
    drawer.SetTitle(true, 0);
    drawer.SetScaleBar(true, 5);
    drawer.SetRect(dc, area);
    drawer.Draw();
    drawer.Paint(dc);
  }
  std::string Describe() const override { return m_profile.GetName(); }

 private:
  C2DHexProfile m_profile;
};

}  // namespace

std::shared_ptr<CProfileEditingModel> CreateProfileEditingModel(const std::string& name) {
  return std::make_shared<CHexProfileEditingModel>(name);
}

void RegisterProfileDialogServices(CRegistry* (*registry)()) {
  CProfileDialogServices services;
  services.m_createProfile = CreateProfileEditingModel;
  services.m_getActiveProfile = [registry] {
    CRegistry* settings = registry();
    return settings ? settings->GetNavigationRegKey()->GetString(regid::Navigation::X2DHEXActiveProfile)
                    : std::string();
  };
  services.m_setActiveProfile = [registry](const std::string& name) {
    if (CRegistry* settings = registry())
      settings->GetNavigationRegKey()->SetString(regid::Navigation::X2DHEXActiveProfile, name, eLogIfChanged);
  };
  services.m_backupSettings = [] { BackupKelvorRegistry(); };
  services.m_getBucketFocus = [registry] {
    CRegistry* settings = registry();
    return settings ? static_cast<int>(settings->GetNavigationRegKey()->GetByte(regid::Navigation::BladeFocus)) : 2;
  };
  SetProfileDialogServices(std::move(services));
}
