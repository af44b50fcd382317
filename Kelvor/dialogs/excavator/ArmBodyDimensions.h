#pragma once
// The excavator's dimension screens: the Arm/Body Measurements sheet (stick or E-Stick, boom or
// VA boom, machine body and laser catcher pages, chosen by the machine) and the Bucket Linkage
// Measurements wizard. Every dimension is a double in metres in the settings store or the
// registry, shown in the display distance unit. A page that applied a change announces it once
// (configuration change 1), and changing a length that a sensor calibration was made with
// discards that calibration. UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/PropertySheet.h"
#include "SharedLib/ui/entries/WizardPage.h"

class CWnd;

namespace excavator {

// Each clears its calibration in one change set, then announces changes 31 and 1.
void ResetBoomCalibration();
void ResetVABoomCalibration();
void ResetStickCalibration();
void ResetBucketCalibration();
// Clears the default measure-up of each side that still holds it, then announces change 1.
void ResetDefaultMeasureUpValues();

// A change notifier that runs a function.
class CCallOnChange : public UI::CSomethingChanged {
 public:
  explicit CCallOnChange(std::function<void()> call) : m_call(std::move(call)) {}
  void Changed() override {
    if (m_call) m_call();
  }

 private:
  std::function<void()> m_call;
};

// The extended over the retracted B-G plus the extension range must lie in [0.9, 1]; a value
// that is missing (1e308) passes.
bool IsEStickConsistent(double retracted, double extended, double extension);

// The sheet's pages for this machine, added to the sheet; they must outlive it.
std::vector<std::unique_ptr<UI::CPropertySheet::CPage>> AddArmBodyPages(UI::CPropertySheet& sheet);
INT_PTR RunArmBodyMeasurementsSheet(CWnd* parent);
// The wizard's pages for this machine (four, or five with the 3-point linkage page).
std::vector<std::unique_ptr<UI::CWizardPage>> MakeBucketLinkagePages();
INT_PTR RunBucketLinkageWizard(CWnd* parent);

}  // namespace excavator
