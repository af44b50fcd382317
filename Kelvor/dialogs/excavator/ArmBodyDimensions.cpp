/*
 * Builds the pages of a measurements sheet and of a bucket linkage wizard, and holds the
 * calibration resets and the stick check those pages use. Entries on a page tie an edit control to
 * a stored double, while a notifier given to a page or an entry carries the consequence of a
 * change: it publishes a message or runs a Reset function. The returned vector owns the pages and
 * the pages own their entries, so the Run functions hold it until the modal loop ends. Machine
 * settings read during building decide which pages exist.
 */
#include "Kelvor/dialogs/excavator/ArmBodyDimensions.h"

#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/AppSettings.h"
#include "settings/dialog/PublishOnceOnChange.h"
#include "settings/dialog/StoreDoubleEntry.h"
#include "settings/schema/ExcavatorDimensions.h"

namespace excavator {

namespace {

namespace D = regid::Dimensions;

constexpr int kMeasurementsChange = 1;
constexpr int kObservationsChange = 31;
constexpr int kDecimals = 3;
constexpr int kHeading = 20587;
constexpr int kHeadingFont = 4;
constexpr int kNoteFont = 3;

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

// Makes a new notifier on each call, so "once" counts per page: two changed pages each have their
// own.
std::shared_ptr<UI::CSomethingChanged> ConfigurationChange() {
  return std::make_shared<UI::CPublishOnceOnChange<CConfigurationChangeMessage>>(
      static_cast<EConfigurationChange>(kMeasurementsChange), 0u);
}
std::shared_ptr<UI::CSomethingChanged> Call(void (*reset)()) { return std::make_shared<CCallOnChange>(reset); }

// The name completes the settings key, so "StickLength_BG" is stored under
// Machine.Dimensions.Hex.StickLength_BG. Without a notifier of its own, a changed length is
// announced only through the notifier of its page.
std::unique_ptr<UI::CStoreDoubleEntry> Store(const char* name, int edit, int units, UINT text,
                                             std::shared_ptr<UI::CSomethingChanged> changed = nullptr,
                                             bool signedInput = false) {
  return std::make_unique<UI::CStoreDoubleEntry>(
      text, edit, units, std::move(changed), kDecimals, store::GetAppSettings(),
      UI::FindStoreDoubleKey(std::string("Machine.Dimensions.Hex.") + name), signedInput);
}

using CRegistryDoubleEntry = UI::CDoubleEntry<CRegistry, CRegEntryID>;

// The E-Stick's three lengths as they stand in their edits (or as stored while a page is not
// open) must agree.
class CEStickConsistencyCheck : public UI::CEntry {
 public:
  CEStickConsistencyCheck(UI::CStoreDoubleEntry* retracted, UI::CDoubleEntryBase* extended,
                          UI::CDoubleEntryBase* extension)
      : m_pRetracted(retracted), m_pExtended(extended), m_pExtension(extension) {}
  // Returning false after the message box keeps the user from going on. The check is added to the
  // extended page, but the retracted length belongs to another page that may not be open, hence
  // the fallback to its stored value.
  bool CanProceed() override {
    if (IsEStickConsistent(m_pRetracted->GetValueOrStored(), m_pExtended->GetCurrentValue(),
                           m_pExtension->GetCurrentValue()))
      return true;
    ShowMessageBox(20329, 162, 20509);
    return false;
  }

 private:
  // Borrowed pointers: the entries belong to their pages, so both E-Stick pages must live as long
  // as this check can run.
  UI::CStoreDoubleEntry* m_pRetracted;
  UI::CDoubleEntryBase* m_pExtended;
  UI::CDoubleEntryBase* m_pExtension;
};

// Clears the registry calibration (when declared) and the N7W3 key group (when given) in one change
// set, then announces the calibration and the measurements change.
void ResetCalibration(const CRegEntryID& entry, const char* prefix) {
  store::CChangeSet changes;
  if (CKelvorRegKey* key = GetSectionKey(ESection::eDimensions))
    if (HasSettingsEntry(ESection::eDimensions, entry))
      key->SetKV655CalibrationObservations(entry, CKV655CalibrationObservations{}, eLogAlways);
  if (prefix) n7w3::WriteObservations(prefix, {}, false, &changes);
  // The commit comes before the two messages, so a listener that reads the observations in
  // response finds them already cleared.
  changes.Commit();
  PublishConfigurationChange(kObservationsChange, 0);
  PublishConfigurationChange(kMeasurementsChange, 0);
}

using CPage = UI::CPropertySheet::CPage;

}  // namespace

void ResetBoomCalibration() {
  // A VA boom machine keeps its boom calibration under a registry entry of its own, while the N7W3
  // key group is the same for both kinds of boom.
  ResetCalibration(IsExcavatorVABoom() ? D::KV655BoomCalibration_VA : D::KV655BoomCalibration, n7w3::kBoomPrefix);
}
void ResetVABoomCalibration() { ResetCalibration(D::KV655VABoomCalibration, nullptr); }
void ResetStickCalibration() { ResetCalibration(D::KV655StickCalibration, n7w3::kStickPrefix); }
void ResetBucketCalibration() { ResetCalibration(D::KV655BucketCalibration, n7w3::kBucketPrefix); }

void ResetDefaultMeasureUpValues() {
  // The references all have one type, so a swapped pair in the table below would still compile.
  // Both rows must follow the member order exactly.
  struct Side {
    const CRegEntryID &defaults, &mast, &boomPin, &bucketTooth, &centre, &offset, &pitch, &roll;
  };
  const Side sides[] = {
      {D::LeftMeasureupDefault, D::LeftMeasureupMast, D::LeftMeasureupBoomPivotRHS, D::LeftMeasureupBucketTipCentre,
       D::LeftMeasureupCentreOfRotation, D::LeftMeasureupMastOffset, D::LeftMeasureupPitch, D::LeftMeasureupRoll},
      {D::RightMeasureupDefault, D::RightMeasureupMast, D::RightMeasureupBoomPivotRHS, D::RightMeasureupBucketTipCentre,
       D::RightMeasureupCentreOfRotation, D::RightMeasureupMastOffset, D::RightMeasureupPitch, D::RightMeasureupRoll},
  };
  if (CKelvorRegKey* key = GetSectionKey(ESection::eDimensions)) {
    for (const Side& side : sides) {
      // A side whose flag is off holds real measurements and stays untouched. Clearing the flag
      // along with the values also means that a second call finds nothing left to reset.
      if (!key->GetBool(side.defaults)) continue;
      key->SetBool(side.defaults, false, eLogAlways);
      // No value, not zeros: a zero measure-up would pass for a measured one and the 3D position
      // calculation would place the arm from it.
      for (const CRegEntryID* id : {&side.mast, &side.boomPin, &side.bucketTooth, &side.centre, &side.offset})
        key->SetCoord(*id, GetInvalidCoord(), eLogAlways);
      key->SetDouble(side.pitch, 0.0, eLogAlways);
      key->SetDouble(side.roll, 0.0, eLogAlways);
    }
  }
  // Sent even when neither side was cleared, because this function is the body page's only
  // notifier and the changed dimension still has to be announced.
  PublishConfigurationChange(kMeasurementsChange, 0);
}

bool IsEStickConsistent(double retracted, double extended, double extension) {
  if (retracted == 1e308 || extended == 1e308 || extension == 1e308) return true;
  const double sum = retracted + extension;
  // The negated comparison refuses a NaN sum as well as a zero or negative one, and it keeps the
  // division below from dividing by zero.
  if (!(sum > 0)) return false;
  const double ratio = extended / sum;
  // Both ends count. With 4.0 retracted and an extension of 2.0 the sum is 6.0: an extended length
  // of 5.5 gives 0.917 and passes, 6.2 gives 1.033 and fails, and 5.3 gives 0.883 and fails.
  return ratio >= 0.9 && ratio <= 1.0;
}

std::vector<std::unique_ptr<CPage>> AddArmBodyPages(UI::CPropertySheet& sheet) {
  std::vector<std::unique_ptr<CPage>> pages;
  // The sheet gets a raw pointer while the vector owns the page. Pages are separate heap objects,
  // so the returned reference stays valid when the vector grows. The order of the calls is the
  // order of the pages.
  const auto add = [&](UINT dialogId, UINT titleId, std::shared_ptr<UI::CSomethingChanged> changed) -> CPage& {
    pages.push_back(std::make_unique<CPage>(dialogId, std::move(changed)));
    sheet.AddPage(pages.back().get(), titleId);
    return *pages.back();
  };
  const auto addStick = [&](CPage& page) -> UI::CStoreDoubleEntry* {
    auto stick = Store("StickLength_BG", 575, 153, 2182, Call(ResetStickCalibration));
    // Taken before the move below, which empties the local pointer. The page owns the entry from
    // then on, and the E-Stick check reads it through this address.
    UI::CStoreDoubleEntry* kept = stick.get();
    // Only two of these lengths discard a calibration: B-G the stick's and D-F the bucket's. The
    // other two are merely announced by the page.
    page.AddEntry(std::move(stick))
        .AddEntry(Store("ControlLength3_DG", 715, 154, 2186))
        .AddEntry(Store("ControlLength2_DF", 578, 155, 2185, Call(ResetBucketCalibration)))
        .AddEntry(Store("LinkLength_FH", 716, 163, 2187));
    return kept;
  };
  const bool eStick = HasExtendableStick();
  if (eStick) {
    UI::CStoreDoubleEntry* retracted = addStick(add(5134, 136, ConfigurationChange()));
    CPage& extendedPage = add(5133, 137, ConfigurationChange());
    if (CRegistry* registry = GetRegistry()) {
      // The extended length and the extension range live in the registry, not in the settings
      // store, so they need the other entry type. A new extended length discards the stick
      // calibration just as a new retracted one does.
      auto extended = std::make_unique<CRegistryDoubleEntry>(2182, 3518, 153, Call(ResetStickCalibration), kDecimals,
                                                             *registry, D::EStickExtendedLength_BG);
      auto range = std::make_unique<CRegistryDoubleEntry>(138, 3519, 154, nullptr, kDecimals, *registry,
                                                          D::EStickExtensionRange);
      // The check takes plain addresses before the entries are moved into the page; moving a
      // unique_ptr does not move the object it points to.
      auto check = std::make_unique<CEStickConsistencyCheck>(retracted, extended.get(), range.get());
      extendedPage.AddEntry(std::move(extended)).AddEntry(std::move(range)).AddEntry(std::move(check));
    }
  } else {
    addStick(add(80, 2179, ConfigurationChange()));
  }
  if (IsExcavatorVABoom()) {
    // The reset is the notifier of the whole page here. It announces change 1 itself, so the page
    // needs no ConfigurationChange.
    add(4133, 2298, Call(ResetBoomCalibration)).AddEntry(Store("BoomLength_AB1", 582, 583, 4244));
    add(4132, 4237, Call(ResetVABoomCalibration)).AddEntry(Store("BoomLength_B1B", 3459, 3461, 4245));
  } else {
    add(82, 2298, Call(ResetBoomCalibration)).AddEntry(Store("BoomLength_AB", 582, 583, 2344));
  }
  // Both body pages edit the same stored values, but through different controls: the counterweight
  // distance is edit 5515 on this page and 3477 on the other. Only this page can clear the default
  // measure-up.
  if (IsExcavatorFamily() && GetCurrentMastMountingLocation() == 0) {
    add(4119, 2316, Call(ResetDefaultMeasureUpValues))
        .AddEntry(Store("MachineWidth", 594, 615, 2317))
        .AddEntry(Store("BoomPivotHeight_BC", 611, 613, 2318))
        .AddEntry(Store("BoomPivotReachOffset", 3467, 3469, 4298, nullptr, true))
        .AddEntry(Store("BoomPivotLateralOffset", 3466, 3468, 4297, nullptr, true))
        .AddEntry(Store("DistanceToCounterweigh", 5515, 5514, 5428, nullptr, true));
  } else {
    add(1000, 2316, ConfigurationChange())
        .AddEntry(Store("MachineWidth", 594, 615, 2317))
        .AddEntry(Store("BoomPivotHeight_BC", 611, 613, 2318))
        .AddEntry(Store("HalfBoomPivotWidth", 610, 612, 2319, nullptr, true))
        .AddEntry(Store("DistanceToCounterweigh", 3477, 3541, 5428, nullptr, true))
        .AddEntry(Store("BoomPivotLateralOffset", 3466, 3468, 4297, nullptr, true))
        .AddEntry(Store("BoomPivotReachOffset", 3467, 3469, 4298, nullptr, true));
  }
  if (ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0) {
    CPage& laser = add(4301, 4321, ConfigurationChange());
    laser.AddEntry(Store("LaserCatcherLength_BL", 4304, 4305, 4309, nullptr, true))
        .AddEntry(Store("LaserCatcherLength_LM", 4307, 4308, 4310, nullptr, true));
    // Here 4310 is a control id, unrelated to the text id 4310 passed to Store above. The note is
    // shown on E-Stick machines and hidden on others.
    if (eStick)
      laser.AddEntry(std::make_unique<UI::CSetControlFont>(4310, kNoteFont));
    else
      laser.AddEntry(std::make_unique<UI::CHideControl>(4310));
  }
  return pages;
}

INT_PTR RunArmBodyMeasurementsSheet(CWnd* parent) {
  UI::CPropertySheet sheet(23, parent);
  const std::vector<std::unique_ptr<CPage>> pages = AddArmBodyPages(sheet);
  return sheet.DoModal();
}

std::vector<std::unique_ptr<UI::CWizardPage>> MakeBucketLinkagePages() {
  std::vector<std::unique_ptr<UI::CWizardPage>> pages;
  const auto add = [&](UINT dialogId, const char* heading, std::shared_ptr<UI::CSomethingChanged> changed) {
    pages.push_back(std::make_unique<UI::CWizardPage>(dialogId, std::move(changed)));
    // Without a heading text the page keeps the one from its dialog resource, and only the font is
    // set.
    if (heading)
      pages.back()->AddEntry(std::make_unique<UI::CSetControlText>(kHeading, std::string(heading), kHeadingFont));
    else
      pages.back()->AddEntry(std::make_unique<UI::CSetControlFont>(kHeading, kHeadingFont));
    // The first page heads the chain and runs the wizard, so later pages are appended to it. The
    // size test keeps it from being appended to itself.
    if (pages.size() > 1) pages.front()->AppendPage(pages.back().get());
    return pages.back().get();
  };
  add(1146, "Position Bucket", nullptr);
  UI::CWizardPage* dimensions = add(1030, "Dimensions", ConfigurationChange());
  dimensions->AddEntry(std::make_unique<UI::CSetCaption>(24u))
      .AddEntry(std::make_unique<UI::CHideControl>(594))
      .AddEntry(std::make_unique<UI::CHideControl>(595))
      .AddEntry(std::make_unique<UI::CHideControl>(1594))
      .AddEntry(Store("BucketLength_GJ_ForCalibrationBucket", 587, 592, 2241))
      .AddEntry(Store("StickBucket_HG_ForCalibrationBucket", 588, 589, 2242))
      .AddEntry(Store("HG_Extension_ForCalibrationBucket", 591, 586, 2243, nullptr, true));
  add(1148, nullptr, ConfigurationChange())
      ->AddEntry(Store("BJ_WithCalibrationBucket", 1147, 153, 2296))
      .AddEntry(Store("ControlLength4_FGCalibration", 580, 154, 2343));
  // Read while the pages are built, so a sensor type changed later has no effect on a wizard that
  // is already running.
  if (ReadByte(ESection::eDimensions, D::ArmSensorType) == 2)
    add(1149, nullptr, ConfigurationChange())
        ->AddEntry(Store("BucketRamCalibration_CE", 609, 153, 2345))
        .AddEntry(Store("BucketRam_CD", 576, 154, 2183))
        .AddEntry(Store("ControlLength1_ED", 577, 155, 2181));
  add(1150, "Finished!", nullptr);
  return pages;
}

INT_PTR RunBucketLinkageWizard(CWnd* /*parent*/) {
  const std::vector<std::unique_ptr<UI::CWizardPage>> pages = MakeBucketLinkagePages();
  return pages.front()->RunWizard();
}

}  // namespace excavator
