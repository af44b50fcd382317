#pragma once
// The vertical guidance method pages: one per method, each showing the method and the entries it
// needs (insets, overcut protection, target cross slope, memories), copied into the set-up's
// edited values by StoreValues. A page constructor first corrects the edited sources to a pair
// its method can use on this machine; the correction is part of the edited values and is written
// only with them. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"
#include "Kelvor/runscreen/SlopeControls.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/WindowTimer.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace guidance {

// What the constructors' source corrections need to know of the machine.
struct SPageMachine {
  int m_nBladeFocus = 0;  // 0 left tip, 1 right tip, 2 both
  bool m_bSonicLeft = false, m_bSonicRight = false;
  bool m_bMastLeft = false, m_bMastRight = false;
  bool m_bQJLeft = false, m_bQJRight = false;
  bool m_bCentreFollowsFocus = false;  // and the controls are on
  bool m_bCrossSlopeSideFollowsFocus = false;
  int m_nMachineType = 0;
};
SPageMachine ReadPageMachine();

// The corrected (left, right) for a page's method; `focus` may be stepped (method 8 only) by
// `cycleFocus`, which answers the new focus.
void CorrectSourcesForMethod(int method, const SPageMachine& machine, int* left, int* right, int* focus,
                             const std::function<int()>& cycleFocus);

// The page of a method (null above 19).
CVGS_BaseDialog* CreateVerticalGuidancePage(int method, CVGS_Setup& setup);

// Insets A and C of two custom points give B = blade width - A - C when both are valid and leave
// room; 1e308 otherwise.
double ComputeDistanceB(double a, double c, double bladeWidth, double minA, double maxA, double minC, double maxC);

// The pages' templates and controls.
namespace pages {
constexpr UINT kOnePointCentre = 1068, kOnePointFocus = 1069, kTwoPointTips = 1070, kTwoPointCustom = 1071,
               kOnePointCustom = 1072, k3DLift = 1073, k3DCrossSlope = 1074, kCrossSlope = 1075, kLiftCrossSlope = 1076,
               kLiftLiftIndependent = 1077, kLiftLiftLinked = 1078, kLift = 1079;
constexpr int kOvercutChoice = 614, kOvercutWord = 703;
constexpr int kInsetOne = 539, kInsetOneUnit = 313;
constexpr int kInsetA = 641, kInsetAUnit = 643, kInsetC = 642, kInsetCUnit = 645, kInsetB = 646, kInsetBUnit = 644;
constexpr int kVGInset = 800, kVGInsetUnit = 242;
constexpr int kTargetLabel = 960, kTargetEdit = 809, kTargetUnit = 531, kAutoReverseChoice = 801,
              kAutoReverseWord = 975, kCurrentSlope = 810, kCurrentSlopeUnit = 532, kCurrentLabel = 5541,
              kSlopeSeparator = 805;
}  // namespace pages

// The 3D pages (methods 0 to 4): overcut protection, editable with operator option 12.
class CVGS_3DBaseDialog : public CVGS_BaseDialog {
 public:
  CVGS_3DBaseDialog(UINT templateId, CVGS_Setup& setup);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  bool StoreValues(bool quiet) override;

 protected:
  CListBox m_overcut;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dBladeWidth = 1e308;
};

// One custom point: inset A from the blade focus.
class CVGS_OnePointCustomDialog : public CVGS_3DBaseDialog {
 public:
  explicit CVGS_OnePointCustomDialog(CVGS_Setup& setup);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  bool StoreValues(bool quiet) override;
  CQM_Edit& GetInsetA() { return m_insetA; }

 private:
  CQM_Edit m_insetA;
};

// Two custom points: A from the focus tip, C from the other, B between them shown as they change.
class CVGS_TwoPointCustomDialog : public CVGS_3DBaseDialog {
 public:
  explicit CVGS_TwoPointCustomDialog(CVGS_Setup& setup);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool StoreValues(bool quiet) override;
  CQM_Edit& GetInsetA() { return m_insetA; }
  CQM_Edit& GetInsetC() { return m_insetC; }
  std::string GetDistanceBText() const;
  double UpdateDistanceB();

 private:
  CQM_Edit m_insetA;
  CQM_Edit m_insetC;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

// The pages with an inset of the 3D side: 3D + lift and 3D + cross slope.
class CVGS_3DLiftDialog : public CVGS_BaseDialog {
 public:
  explicit CVGS_3DLiftDialog(CVGS_Setup& setup, UINT templateId = pages::k3DLift);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  bool StoreValues(bool quiet) override;

 protected:
  bool StoreInset(bool quiet, double* inset);
  CQM_Edit m_inset;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dBladeWidth = 1e308;
  bool m_bCrossSlope;
};

// The target cross slope entry with its auto-reverse choice and soft keys 2 to 6.
class CTargetCrossSlopeControls {
 public:
  CTargetCrossSlopeControls();
  void DoDataExchange(CDataExchange* exchange);
  void Initialise(CWnd* page, CSoftkeyButtonArray* keys, const CVGS_Values& values);
  // The entry's check; on success the target and auto reverse are copied into values.
  bool Store(bool quiet, CVGS_Values* values);
  // Soft keys 2 to 6 (indexes 1 to 5) act on the entry while it has the focus.
  bool Softkey(int index, double current);
  void SetHereAvailable(bool available);
  CSlope_Edit& GetEdit() { return m_edit; }

 private:
  CSlope_Edit m_edit;
  CListBox m_autoReverse;
  // The target the entry was filled with (radians) and the entry's text then.
  double m_dFilled = 1e308;
  std::string m_strShown;
};

class CVGS_3DCrossSlopeDialog : public CVGS_3DLiftDialog {
 public:
  explicit CVGS_3DCrossSlopeDialog(CVGS_Setup& setup);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  bool StoreValues(bool quiet) override;
  void SoftkeyReleased(int index) override;
  CTargetCrossSlopeControls& GetTarget() { return m_target; }

 private:
  CTargetCrossSlopeControls m_target;
};

// The 2D cross slope pages (methods 7 and 8): the target and the machine's current cross slope.
class CVGS_CrossSlopeDialog : public CVGS_BaseDialog {
 public:
  CVGS_CrossSlopeDialog(CVGS_Setup& setup, int method);
  ~CVGS_CrossSlopeDialog() override;
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  bool StoreValues(bool quiet) override;
  void SoftkeyReleased(int index) override;
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;
  CTargetCrossSlopeControls& GetTarget() { return m_target; }
  double GetCurrentCrossSlope() const { return m_dCurrent; }

 private:
  CTargetCrossSlopeControls m_target;
  CSlope_Static m_current;
  double m_dCurrent = 1e308;
};

// The pages with nothing to enter; the excavator pages add their memories and profile keys.
class CVGS_PlainDialog : public CVGS_BaseDialog {
 public:
  CVGS_PlainDialog(CVGS_Setup& setup, int method, bool offerChangeMethod);
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  bool StoreValues(bool) override { return true; }

 private:
  int m_nMethod;
  int m_nMachineType = 0;  // read when the page opens
};

}  // namespace guidance
