/*
 * Steps a distance held in metres through an edit that shows it in display units. GetEditValue
 * divides the edit's text by the display scale and ShowValue multiplies by it, so both must see
 * the same scale for a value to survive the round trip. Increment and IncrementKey read the edit,
 * add the step converted to metres and pass the sum to a gate, either a setter or a settings key's
 * range. The edit is rewritten only after the gate accepts. The static Apply functions share one
 * signature, so each can serve as a VerticalApply pointer.
 */
#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/units/Utilities.h"

// The formatter exists from construction on, because GetDisplayScale dereferences it without a
// check.
CIncDecSoftkeyDialog::CIncDecSoftkeyDialog(UINT dialogId, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(dialogId, parent),
      m_pFormatter(std::make_unique<CDialogDistanceValueScalerFormatter>()) {}

CIncDecSoftkeyDialog::~CIncDecSoftkeyDialog() { m_pFormatter.reset(); }

double CIncDecSoftkeyDialog::GetEditValue(CQM_Edit& edit) const {
  // The zeroed buffer gives an edit without a window an empty text, which then counts as 0.
  char text[64] = {};
  if (edit.m_hWnd) ::GetWindowText(edit.m_hWnd, text, sizeof text);
  const double shown = StringToDouble(text, 1e308);
  const double scale = GetDisplayScale();
  // Written as a negated comparison so that a NaN scale is caught too; `scale <= 0.0` would let it
  // through to the division.
  if (shown == 1e308 || !(scale > 0.0) || scale == 1e308) return 0.0;
  return shown / scale;
}

void CIncDecSoftkeyDialog::ShowValue(CQM_Edit& edit, double metres) const {
  edit.SetText(m_pFormatter->Format(metres * GetDisplayScale()));
}

// A value a key put into the edit is the operator's entry: the edit is marked modified, as typing
// marks it, so that OK stores it and Esc asks about it.
bool CIncDecSoftkeyDialog::ShowIfValid(CQM_Edit& edit, double metres, const store::CKeyID<double>& key) {
  if (!key.IsValueInRange(metres)) return false;
  ShowValue(edit, metres);
  edit.SetModify(TRUE);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyThroughSetter(CQM_Edit& edit, double metres, const Setter& setter) {
  // An empty setter counts as a refusal, since calling an empty std::function throws. The setter
  // has already taken the value when the edit is rewritten.
  if (!setter || !setter(metres)) return false;
  ShowValue(edit, metres);
  edit.SetModify(TRUE);
  return true;
}

bool CIncDecSoftkeyDialog::Increment(CQM_Edit& edit, double step, const Setter& setter) {
  // The step is in display units and the sum in metres: at a scale of 3.28 a step of 0.1 adds
  // about 0.0305 m.
  return ApplyThroughSetter(edit, GetEditValue(edit) + step / GetDisplayScale(), setter);
}

bool CIncDecSoftkeyDialog::IncrementKey(CQM_Edit& edit, double step, const store::CKeyID<double>& key) {
  return ShowIfValid(edit, GetEditValue(edit) + step / GetDisplayScale(), key);
}

// This function and the seven after it return true whatever the value, so their result says
// nothing about its range.
bool CIncDecSoftkeyDialog::Apply3DVerticalOffset(const CVerticalGuidanceSettings& settings, double metres,
                                                 store::CChangeSet* changes) {
  settings.Set3DVerticalOffset(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyLayeredLift(const CVerticalGuidanceSettings& settings, double metres,
                                            store::CChangeSet* changes) {
  settings.SetLayeredLiftValue(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyPerpendicularLift(const CVerticalGuidanceSettings& settings, double metres,
                                                  store::CChangeSet* changes) {
  settings.SetPerpendicularLift(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyVerticalLift(const CVerticalGuidanceSettings& settings, double metres,
                                             store::CChangeSet* changes) {
  settings.SetVerticalLift(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyRightSonicLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                                     store::CChangeSet* changes) {
  settings.SetRightSonicLiftVerticalOffset(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyLeftSonicLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                                    store::CChangeSet* changes) {
  settings.SetLeftSonicLiftVerticalOffset(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyRightLaserLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                                     store::CChangeSet* changes) {
  settings.SetRightLaserLiftVerticalOffset(metres, changes);
  return true;
}

bool CIncDecSoftkeyDialog::ApplyLeftLaserLiftOffset(const CVerticalGuidanceSettings& settings, double metres,
                                                    store::CChangeSet* changes) {
  settings.SetLeftLaserLiftVerticalOffset(metres, changes);
  return true;
}
