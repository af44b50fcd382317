#pragma once
// The vertical guidance set-up: a method page shows the current vertical guidance method with the
// values it needs, "Change\nMethod" leads to the method dialog, and OK writes every value to the
// vertical guidance settings in one change set. CVGS_Values is the record the set-up edits,
// CVGS_Setup one run of it, CVGS_BaseDialog the base of every method page
// (VerticalGuidancePages.h).
//
// The 2D blade methods (7 to 11) belong to the system type: choosing one publishes CSetSystemType
// and the host switches the system; the set-up writes none of their values on that path. UI
// thread only.

#include <functional>
#include <memory>
#include <string>

#include "Kelvor/runscreen/SensorComboList.h"
#include "Kelvor/runscreen/SensorImageListBox.h"
#include "Kelvor/runscreen/VerticalGuidanceFloatingPage.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace guidance {

// The values the set-up edits (metres, radians; 1e308 none).
struct CVGS_Values {
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  double m_dFocusInset = 0;
  double m_dNonFocusInset = 0;
  double m_d3DLiftInset = 0;
  double m_d3DCrossSlopeInset = 0;
  bool m_bAutoReverseCrossSlope = false;
  double m_dTargetCrossSlope = 0;
  double m_dRightLaserLiftOffset = 0;
  double m_dLeftLaserLiftOffset = 0;
  bool m_bOverCutProtection = false;
  C3DCoord m_benchPoint;
  C3DCoord m_referencePoint;
  int m_nBenchMode = 0;
  double m_dRotationBenchOffset = 0;
  // Common\Navigation BladeFocus: a page that must move the focus holds the move here, so that it
  // is written with the other values or not at all.
  int m_nBladeFocus = 0;

  void Read(const CVerticalGuidanceSettings& settings);
  // Every value in one change set, committed at the end.
  void Write(const CVerticalGuidanceSettings& settings) const;
  bool Equals(const CVGS_Values& other) const;
};

// What the set-up asks of the program above the dialogs.
class CVGS_Services {
 public:
  virtual ~CVGS_Services() = default;
  virtual void NotifySettingsChanged(int reason) = 0;
  virtual void DeselectDesign(int kind) = 0;
  // Runs one of the program's dialogs by name (the memories dialogs, the profile selection).
  virtual void RunDialog(const std::string& name) = 0;
  // The machine's sensor combinations for the method dialog; null when there are none.
  virtual CSensorComboList* GetSensorCombos() = 0;
  // The main window's pictures of the method combinations; null without a main window.
  virtual const SensorImageSet* GetMethodImageSet() { return nullptr; }
};

class CVGS_BaseDialog;

class CVGS_Setup {
 public:
  explicit CVGS_Setup(CVGS_Services& services) : m_services(services) {}
  CVGS_Setup(const CVGS_Setup&) = delete;
  CVGS_Setup& operator=(const CVGS_Setup&) = delete;

  // pageOption: the 2D blade pages offer "Change\nMethod" (true) or are the target-slope screen.
  void Init(bool pageOption);
  // The result of the last page run (IDOK or IDCANCEL), 0 when the method has no page.
  INT_PTR Run();
  // True when the method dialog closed with OK and the method or a source changed.
  bool ChangeMethod();
  void Apply();
  // A new page for the method, or null above 19; the pages make it (VerticalGuidancePages.cpp).
  CVGS_BaseDialog* CreatePage(int method);

  CVGS_Values& GetEdited() { return m_edited; }
  const CVGS_Values& GetInitial() const { return m_initial; }
  CVGS_BaseDialog* GetOpenPage() const { return m_pOpenPage; }
  bool GetPageOption() const { return m_bPageOption; }
  CVGS_Services& GetServices() { return m_services; }

  // Tests look at the method dialog through this hook (it sees the dialog before it runs).
  std::function<void(class CVerticalGuidanceMethodDialog&)> m_onMethodDialog;

 private:
  void ReadInitial();

  CVGS_Services& m_services;
  CVGS_Values m_initial;
  CVGS_Values m_edited;
  CVerticalGuidanceSettings m_settings;
  CVGS_BaseDialog* m_pOpenPage = nullptr;
  CVGS_BaseDialog* m_pNextPage = nullptr;
  bool m_bPageOption = true;
};

class CVGS_BaseDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr int kPageControl = 728;
  static constexpr int kChangeMethodKey = 0;

  CVGS_BaseDialog(UINT templateId, CVGS_Setup& setup, bool offerChangeMethod);

  // Copies the page's entries into the edited values; quiet: no message, only the answer.
  virtual bool StoreValues(bool quiet) = 0;

  bool OffersChangeMethod() const { return m_bOfferChangeMethod; }
  CVerticalGuidanceFloatingPage& GetPage() { return m_page; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  // Closes with OK without asking the page (the set-up moves on to the next page).
  void CloseWithOk() { CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK(); }

 protected:
  void SetCaption(const std::string& text);
  void SetSoftkey(int index, const std::string& caption);
  CVGS_Values& Edited() { return m_setup.GetEdited(); }
  CVGS_Setup& Setup() { return m_setup; }

 private:
  CVerticalGuidanceFloatingPage m_page;
  CVGS_Setup& m_setup;
  bool m_bOfferChangeMethod;
};

}  // namespace guidance

namespace guidance {

// The set-up's services from the program's own functions.
class CProgramVGSServices : public CVGS_Services {
 public:
  std::function<void(int reason)> m_notifySettingsChanged;
  std::function<void(int kind)> m_deselectDesign;
  std::function<void(const std::string& name)> m_runDialog;
  // The main window's method pictures; none leaves the method dialog without a set.
  std::function<const SensorImageSet*()> m_methodImageSet;

  void NotifySettingsChanged(int reason) override {
    if (m_notifySettingsChanged) m_notifySettingsChanged(reason);
  }
  void DeselectDesign(int kind) override {
    if (m_deselectDesign) m_deselectDesign(kind);
  }
  void RunDialog(const std::string& name) override {
    if (m_runDialog) m_runDialog(name);
  }
  CSensorComboList* GetSensorCombos() override { return &m_combos; }
  const SensorImageSet* GetMethodImageSet() override { return m_methodImageSet ? m_methodImageSet() : nullptr; }

 private:
  CSensorComboList m_combos;
};

// The ways into the set-up: the set-up itself (the run screen's "V. Setup", the menu's "Guidance
// Method"), the target-slope screen, and the method dialog alone (the run screen's sensors key
// held, the menu's "Sensor Selection" on a 2D blade system).
enum class EVerticalSetupEntry { eSetup, eTargetSlope, eChangeMethod };
INT_PTR RunVerticalGuidanceSetup(EVerticalSetupEntry entry, CVGS_Services& services);

}  // namespace guidance
