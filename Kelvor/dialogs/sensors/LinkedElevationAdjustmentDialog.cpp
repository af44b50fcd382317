/*
 * Runs a modal dialog in which the operator sets a small signed amount for the linked elevation
 * adjustment. The soft keys change one shared entry through AdjustLinkedElevation, and typing goes
 * into that same entry. When the entry reports a change, the handler checks that the setting
 * exists, then publishes the configuration change and a mast request carrying the entry's amount.
 * The dialog takes ownership of the entry, while the handler and the keys refer to it without
 * owning it, so it has to stay alive for as long as they can be called.
 */
#include "Kelvor/dialogs/sensors/LinkedElevationAdjustmentDialog.h"

#include <string>

#include "Kelvor/runscreen/DiagramStatic.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/entries/ControlEntries.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"

namespace sensors {

namespace {

constexpr UINT kSetCaption = 20285;  // "Set %1"
constexpr UINT kNegatePicture = 20610;
constexpr unsigned kLinkedAdjustmentChange = 51;
const char* const kEntryName = "LinkedElevationOffsetAdjustment";

// Publishes the change and the mast request once the amount has been added to the setting.
class CChangeHandler : public UI::CSomethingChanged {
 public:
  explicit CChangeHandler(CRegistry& registry) : m_registry(registry) {}
  void SetEntry(CLinkedAdjustmentEntry* entry) { m_pEntry = entry; }
  void Changed() override {
    if (!m_pEntry) return;
    // Without the setting nothing recorded the amount: the masts must not move by it either.
    if (!UI::registry_entry::FindDouble(m_registry.GetRootRegKey(), kEntryName)) {
      WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                 "Linked elevation adjustment: no \"%s\" setting - no mast request sent", kEntryName);
      return;
    }
    PublishConfigurationChange(static_cast<EConfigurationChange>(kLinkedAdjustmentChange), 0);
    // The request carries the amount entered, not the new total: with 0.015 stored and -0.02
    // entered, the setting becomes -0.005 but the masts are asked for -0.02.
    PublishRequest(new CLinkedEMAdjustmentRequest(m_pEntry->GetCurrentValue()));
  }

 private:
  CRegistry& m_registry;
  // Not owned. Until SetEntry is called it is null and Changed does nothing.
  CLinkedAdjustmentEntry* m_pEntry = nullptr;
};

class CAdjustSoftkey : public UI::CSoftkeyEntry {
 public:
  CAdjustSoftkey(std::string caption, UINT bitmap, CLinkedAdjustmentEntry& entry, ELinkedAdjustment kind, double step)
      : CSoftkeyEntry(std::move(caption), bitmap, 0), m_entry(entry), m_kind(kind), m_dStep(step) {}
  void Pressed(CWnd&) override { AdjustLinkedElevation(m_entry, m_kind, m_dStep); }

 private:
  CLinkedAdjustmentEntry& m_entry;
  ELinkedAdjustment m_kind;
  double m_dStep;
};

}  // namespace

double LinkedElevationStep(int distanceUnits) {
  if (distanceUnits != eUsSurveyFeet && distanceUnits != eInternationalFeet) return 0.001;
  // 0.01 ft is 0.003048 m for international feet and about 0.0030480061 m for US survey feet.
  return RoundToDisplayPrecision(ConvertDistanceToMetres(0.01, distanceUnits), distanceUnits);
}

// The limits are not checked here. At 0.03 an add hands 0.031 to SetValue, and it is the entry
// that goes on showing 0.030.
void AdjustLinkedElevation(CLinkedAdjustmentEntry& entry, ELinkedAdjustment kind, double step) {
  const double value = entry.GetCurrentValue();
  double result = 0;
  switch (kind) {
    // 1e308 marks an entry without a value. Negating it would give -1e308, which no longer matches
    // the marker and would pass for a real amount.
    case eLinkedNegate: result = value == 1e308 ? value : -value; break;
    case eLinkedAdd: result = value == 1e308 ? value : value + step; break;
    case eLinkedSubtract: result = value == 1e308 ? value : value - step; break;
    case eLinkedZero: result = 0; break;
  }
  // Rounding stops repeated steps from gathering floating-point drift. It also applies to foot
  // steps: one add of 0.003048 from 0 gives 0.00305.
  if (result != 1e308) result = RoundToDecimalPlaces(result, 5);
  entry.SetValue(result);
}

void RunLinkedElevationAdjustmentDialog() {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  const int units = GetDistanceUnits();
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  const double step = LinkedElevationStep(units);
  const std::string add = "+ " + formatter.Format(step * formatter.m_dScale);
  // Dropping the plus sign keeps the space after it, so "+ 0.001" becomes "- 0.001".
  const std::string subtract = "-" + add.substr(1);
  std::string zero = LoadResourceStringOrEmpty(kSetCaption);
  if (const size_t at = zero.find("%1"); at != std::string::npos) zero.replace(at, 2, formatter.Format(0));

  const double limit = RoundToDisplayPrecision(SLinkedElevationLayout::kLimit, units);
  auto entry = std::make_unique<CLinkedAdjustmentEntry>(
      SLinkedElevationLayout::kRangeText, SLinkedElevationLayout::kEdit, SLinkedElevationLayout::kUnits, nullptr,
      *registry, regid::Dimensions::LinkedElevationOffsetAdjustment, -limit, limit);
  auto change = std::make_shared<CChangeHandler>(*registry);
  change->SetEntry(entry.get());
  // Taken before the entry is moved into the dialog. The move empties the unique_ptr but leaves
  // the object at its address, so this reference and the handler's pointer stay valid.
  CLinkedAdjustmentEntry& amount = *entry;

  CDiagramStatic picture;  // outlives the dialog's window
  picture.SetDiagram(SLinkedElevationLayout::kPictureBitmap);
  UI::CStandaloneDialog dialog(SLinkedElevationLayout::kDialogId, change);
  // Two blanks put the actions on F3 to F6: negate, add, subtract, zero.
  dialog.AddBlankSoftkeys(2);
  dialog.AddSoftkey(std::make_unique<CAdjustSoftkey>(std::string(), kNegatePicture, amount, eLinkedNegate, step));
  dialog.AddSoftkey(std::make_unique<CAdjustSoftkey>(add, 0, amount, eLinkedAdd, step));
  dialog.AddSoftkey(std::make_unique<CAdjustSoftkey>(subtract, 0, amount, eLinkedSubtract, step));
  dialog.AddSoftkey(std::make_unique<CAdjustSoftkey>(zero, 0, amount, eLinkedZero, step));
  dialog.AddEntry(std::make_unique<UI::CGenericControl>(SLinkedElevationLayout::kPicture, &picture));
  dialog.AddEntry(std::move(entry));
  dialog.DoModal();
}

}  // namespace sensors
