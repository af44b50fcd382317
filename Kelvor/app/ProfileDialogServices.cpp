/*
 * Connects the profile dialogs to the guidance profile, the run screen's drawing code and the
 * settings. The dialogs edit an editing model; for drawing, its profile is copied into an adapter
 * that the drawers can read, so a drawing shows the state at the time of the copy. After an edit
 * the display must be redrawn to get a new copy. Registration hands the dialogs the factories and
 * settings callbacks as one set of functions.
 */
#include "Kelvor/app/ProfileDialogServices.h"

#include <string>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/dialogs/profiles/Drawn2DHexProfile.h"
#include "Kelvor/runscreen/DrawableProfile.h"
#include "Kelvor/runscreen/ProfileDrawer.h"
#include "Kelvor/runscreen/ProfileViewControl.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

// The dialogs' profile as the run screen's profile drawers read it, with the bucket.
class CDrawnHexProfile final : public CDrawableProfile {
 public:
  // Takes a copy, so later edits to the dialog's profile do not reach a drawer that already holds
  // this object, and changes made through this object do not reach the dialog.
  explicit CDrawnHexProfile(const CDrawn2DHexProfile& profile) : m_profile(profile) {}

  std::string GetName() const override { return m_profile.GetName(); }
  void SetName(const std::string& name) override { m_profile.SetName(name); }
  size_t GetSegmentCount() const override { return m_profile.GetPieceCount(); }
  // Segments are counted from 1 and pieces from 0: segment 1 is piece 0, and the last valid k
  // equals the segment count.
  CProfileVector GetSegment(size_t k) const override { return m_profile.GetPieces().at(k - 1); }
  size_t GetActiveIndex() const override { return static_cast<size_t>(m_profile.GetCursor()); }
  void SetActiveIndex(size_t index) override { m_profile.SetCursor(static_cast<uint32_t>(index)); }
  bool IsAtStart() const override { return m_profile.IsAtStart(); }
  CProfileVector GetBucketPosition() const override { return m_profile.GetCurrentPosition(); }
  CProfileVector GetReferenceOrigin() const override { return m_profile.GetReference(); }
  double GetUnitsFactor() const override { return m_profile.GetUnitsFactor(); }
  void AddSegmentFromDisplay(double dx, double dy) override { m_profile.InsertSegmentFromDisplay({dx, dy}, false); }
  // Starts over with a fresh profile that keeps only the name; the bucket position, reference and
  // cursor are reset along with the segments.
  void ClearSegments() override { m_profile = CDrawn2DHexProfile(m_profile.GetName()); }

 private:
  CDrawn2DHexProfile m_profile;
};

// The dialogs' profile over the guidance engine's profile and its file.
class CHexProfileEditingModel final : public CProfileEditingModel {
 public:
  explicit CHexProfileEditingModel(const std::string& name) : m_profile(name) {}

  std::string GetName() const override { return m_profile.GetName(); }
  void SetName(const std::string& name) override { m_profile.SetName(name); }
  bool Load(const std::string& path) override {
    // Read into a separate object first, so that a file that fails to load leaves the edited
    // profile untouched.
    C2DHexProfile loaded;
    if (!C2DHexProfile::LoadProfile(path, loaded)) return false;
    // The stored profile only: the bucket and its origin stay as they are.
    static_cast<C2DHexProfile&>(m_profile) = loaded;
    return true;
  }
  bool Save(const std::string& path) override {
    // Guidance digs to what is saved: a vertex that is no number is never written.
    if (!m_profile.HasFiniteVertices()) {
      // The refusal is logged with the profile's name and reported to the caller as a failed save,
      // before the file is touched.
      AppLog(eTraceWarning, "2D excavator profile \"%s\" has a vertex that is not a number - not saved",
             m_profile.GetName().c_str());
      return false;
    }
    return C2DHexProfile::SaveProfile(path, m_profile);
  }
  int GetPointCount() const override { return static_cast<int>(m_profile.GetPieceCount()); }
  bool CanMirror() const override { return m_profile.HasPoints(); }
  void Mirror() override { m_profile.AppendMirror(false); }
  void SelectNextPoint() override { m_profile.StepInDirection(); }
  void SelectPreviousPoint() override { m_profile.StepAgainstDirection(); }
  void InsertPoint() override { m_profile.SplitOrExtend(); }
  // Cursor 0 has no vertex that can be deleted; deletion is offered from 1 upwards.
  bool CanDeleteSelectedPoint() const override { return m_profile.GetCursor() > 0; }
  void DeleteSelectedPoint() override { m_profile.DeleteCursorVertex(); }
  bool AddPointAtBucket() override { return m_profile.RecordCurrentPosition(); }
  // The editor's arrow steps are metres.
  void MoveSelectedPoint(double dx, double dy) override { m_profile.MoveCursorVertex({dx, dy}, true); }
  void SetOrigin(const C3DCoord& bucket) override { m_profile.SetOriginPosition(bucket); }
  void SetBucketPosition(const C3DCoord& bucket) override { m_profile.UpdateCurrentPosition(bucket); }
  // The copy constructor duplicates the whole profile, bucket and cursor included, so the clone
  // can be edited and dropped, or brought back with CopyFrom.
  std::shared_ptr<CProfileEditingModel> Clone() const override {
    return std::make_shared<CHexProfileEditingModel>(*this);
  }
  void CopyFrom(const CProfileEditingModel& other) override {
    // A model of another class is ignored without any sign to the caller; this model then keeps
    // its contents.
    if (const auto* profile = dynamic_cast<const CHexProfileEditingModel*>(&other)) m_profile = profile->m_profile;
  }
  // The profile with its title and scale bar, as the selection dialog shows it.
  void Draw(HDC dc, const RECT& area) const override {
    // The drawer lives for this one call and works on a copy of the profile. Title, scale bar and
    // rectangle are set before Draw, and Paint then puts the result on the device context.
    C2DProfileDrawer drawer(nullptr, std::make_shared<CDrawnHexProfile>(m_profile));
    drawer.SetTitle(true, 0);
    drawer.SetScaleBar(true, 5);
    drawer.SetRect(dc, area);
    drawer.Draw();
    drawer.Paint(dc);
  }
  std::string Describe() const override { return m_profile.GetName(); }

  const CDrawn2DHexProfile& GetProfile() const { return m_profile; }

 private:
  CDrawn2DHexProfile m_profile;
};

// A profile dialog's control: the run screen's profile view or description control, set up as
// its dialog shows it, drawing the dialog's profile.
class CDrawnProfileDisplay final : public CProfileDisplay {
 public:
  explicit CDrawnProfileDisplay(EKind kind) {
    constexpr int kEtchedEdge = 6, kScaleBarCompanion = 5;
    if (kind == eEditorDescription) {
      // The description control gets an edge but no title or scale bar settings.
      m_pControl = std::make_unique<CProfileDescriptionControl>();
      m_pControl->SetEdgeStyle(kEtchedEdge);
    } else if (kind == eEditorView) {
      // The editor shows every vertex with its coordinates.
      m_pControl = std::make_unique<CProfileViewControl>(true, true);
      m_pControl->SetEdgeStyle(kEtchedEdge);
      m_pControl->SetTitle(false, 0);
      m_pControl->SetScaleBar(true, kScaleBarCompanion);
    } else {
      // The remaining kind is the plain view: no vertex marks, no coordinates, and neither edge
      // nor title is set here.
      m_pControl = std::make_unique<CProfileViewControl>(false, false);
      m_pControl->SetScaleBar(true, kScaleBarCompanion);
    }
  }

  CWnd& GetWindow() override { return *m_pControl; }

  void ShowProfile(std::shared_ptr<const CProfileEditingModel> profile) override {
    m_pProfile = std::move(profile);
    // The profile may be handed over before the control has a window. There is then no device
    // context to size the drawing with, and only the profile is passed on below.
    if (m_pControl->m_hWnd) {
      HDC dc = ::GetDC(m_pControl->m_hWnd);
      // The context is borrowed only for this call and must be released to the same window it came
      // from.
      m_pControl->SetDrawingRect(dc);
      ::ReleaseDC(m_pControl->m_hWnd, dc);
    }
    Redraw();
  }

  void Redraw() override {
    // The drawer gets the profile as it is now; no profile draws as an empty one, since the
    // drawer keeps its last profile when it is given none.
    const auto* model = dynamic_cast<const CHexProfileEditingModel*>(m_pProfile.get());
    // Both a null pointer and a model of another class leave the cast null, and an empty profile
    // is sent in their place. Each call makes a new copy, which is how edits made since the last
    // one become visible.
    m_pControl->SetProfile(std::make_shared<CDrawnHexProfile>(model ? model->GetProfile() : CDrawn2DHexProfile()));
  }

 private:
  std::unique_ptr<CDrawnTestableStatic> m_pControl;
  // Shared with the dialog, not copied: it keeps the model alive and lets Redraw pick up its
  // current state.
  std::shared_ptr<const CProfileEditingModel> m_pProfile;
};

}  // namespace

std::unique_ptr<CProfileDisplay> CreateProfileDisplay(CProfileDisplay::EKind kind) {
  return std::make_unique<CDrawnProfileDisplay>(kind);
}

std::shared_ptr<CProfileEditingModel> CreateProfileEditingModel(const std::string& name) {
  return std::make_shared<CHexProfileEditingModel>(name);
}

// The function pointer itself is captured, not the registry it returns, so registration may happen
// before the registry exists. The callbacks that use it each allow for null.
void RegisterProfileDialogServices(CRegistry* (*registry)()) {
  CProfileDialogServices services;
  services.m_createProfile = CreateProfileEditingModel;
  services.m_createDisplay = CreateProfileDisplay;
  services.m_getActiveProfile = [registry] {
    CRegistry* settings = registry();
    // Without a registry there is no active profile, and the empty name stands for that.
    return settings ? settings->GetNavigationRegKey()->GetString(regid::Navigation::X2DHEXActiveProfile)
                    : std::string();
  };
  services.m_setActiveProfile = [registry](const std::string& name) {
    // Without a registry the new name is dropped silently.
    if (CRegistry* settings = registry())
      settings->GetNavigationRegKey()->SetString(regid::Navigation::X2DHEXActiveProfile, name, eLogIfChanged);
  };
  services.m_backupSettings = [] { BackupKelvorRegistry(); };
  services.m_getBucketFocus = [registry] {
    CRegistry* settings = registry();
    // The fallback of 2 applies only when there is no registry; otherwise the stored byte is
    // widened to int.
    return settings ? static_cast<int>(settings->GetNavigationRegKey()->GetByte(regid::Navigation::BladeFocus)) : 2;
  };
  SetProfileDialogServices(std::move(services));
}
