#pragma once
// The soft-key dialog base of the dialogs whose soft keys step a distance up and down (vertical
// offset, elevation offset, 3D line width, extend line, horizontal set-up). The value lives in
// metres; the edit shows it in the operator's distance units, formatted with their decimals and
// the caret at the end. A value that its settings key or its setter refuses is not shown, and the
// edit keeps what it had. UI thread only.

#include <functional>
#include <memory>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/KeyID.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CQM_Edit;
class CVerticalGuidanceSettings;
namespace store {
class CChangeSet;
}

class CIncDecSoftkeyDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  // Takes a value in metres; true when it accepted it.
  using Setter = std::function<bool(double metres)>;
  // Writes one value of the vertical guidance settings into the change set.
  using VerticalApply = bool (*)(const CVerticalGuidanceSettings& settings, double metres, store::CChangeSet* changes);

  CIncDecSoftkeyDialog(UINT dialogId, CWnd* parent);
  ~CIncDecSoftkeyDialog() override;

  bool ShowIfValid(CQM_Edit& edit, double metres, const store::CKeyID<double>& key);
  bool ApplyThroughSetter(CQM_Edit& edit, double metres, const Setter& setter);
  // Steps the edit's value by `step` display units (an edit without a number counts as 0).
  bool Increment(CQM_Edit& edit, double step, const Setter& setter);
  // The same, accepted when the key's range takes the new value; the key is not written.
  bool IncrementKey(CQM_Edit& edit, double step, const store::CKeyID<double>& key);

  // The edit's value in metres: its text over the display scale; 0 when empty or not a number.
  double GetEditValue(CQM_Edit& edit) const;
  void ShowValue(CQM_Edit& edit, double metres) const;
  double GetDisplayScale() const { return m_pFormatter->m_dScale; }

  static bool Apply3DVerticalOffset(const CVerticalGuidanceSettings& settings, double metres,
                                    store::CChangeSet* changes);
  static bool ApplyLayeredLift(const CVerticalGuidanceSettings& settings, double metres, store::CChangeSet* changes);
  static bool ApplyPerpendicularLift(const CVerticalGuidanceSettings& settings, double metres,
                                     store::CChangeSet* changes);
  static bool ApplyVerticalLift(const CVerticalGuidanceSettings& settings, double metres, store::CChangeSet* changes);
  static bool ApplyRightSonicLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                        store::CChangeSet* changes);
  static bool ApplyLeftSonicLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                       store::CChangeSet* changes);
  static bool ApplyRightLaserLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                        store::CChangeSet* changes);
  static bool ApplyLeftLaserLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                       store::CChangeSet* changes);

 private:
  std::unique_ptr<CDialogDistanceValueScalerFormatter> m_pFormatter;
};
