/*
 * Turns the machine facts and operator options into three ordered lists of menu items. Each build
 * function starts with an empty vector, wraps it in a CPageBuilder and appends items in the order
 * in which they are shown. Facts decide what suits the machine, and on the configuration and
 * installation pages the option callbacks decide what the operator may see. The functions keep no
 * state between calls, so changed facts or options show up at the next build.
 */
#include "Kelvor/wizard/ConfigMenuPages.h"

#include "settings/schema/MachineCodes.h"

#include <algorithm>

namespace {

// Holds references to the options and the vector, so both must outlive it. The build functions
// keep it as a local beside the vector it fills.
class CPageBuilder {
 public:
  CPageBuilder(const SConfigMenuOptions& options, std::vector<SConfigMenuItem>* items)
      : m_options(options), m_items(*items) {}

  // Calling an empty std::function throws, so each callback is tested first. Without m_isEnabled
  // every option counts as off, which leaves the configuration and installation pages empty.
  bool Enabled(int option) const { return m_options.m_isEnabled && m_options.m_isEnabled(option); }
  bool Selected(int option) const { return m_options.m_isSelected && m_options.m_isSelected(option); }
  UINT Brand(UINT id) const { return m_options.m_brandStringId ? m_options.m_brandStringId(id) : id; }
  // The string resource; the built-in English text when the resources do not hold it.
  std::string Text(UINT id, const char* english) const {
    // An id whose text is empty is treated like a missing one. The fallback must not be null,
    // since a std::string is built from it.
    std::string text = m_options.m_text ? m_options.m_text(id) : std::string();
    return text.empty() ? std::string(english) : text;
  }

  // Asks no option: a caller that wants one to hide the item must test it first.
  void Raw(std::string text, DWORD command, bool ticked) { m_items.push_back({std::move(text), command, ticked}); }
  // An item for operators only while its option is enabled; ticked while it is selected.
  void Option(UINT id, const char* english, int option) { Option(Text(id, english), id, option); }
  // Takes a finished text, for callers whose text is not simply that of a fixed id. The overload
  // above passes its string id on as the command, so there one number serves as both.
  void Option(std::string text, DWORD command, int option) {
    if (Enabled(option)) Raw(std::move(text), command, Selected(option));
  }

 private:
  const SConfigMenuOptions& m_options;
  std::vector<SConfigMenuItem>& m_items;
};

// The resource text may be broken over two lines for a button, but a menu item needs one:
// "Elevation\nOffset" becomes "Elevation Offset".
std::string WithoutLineBreaks(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void AddBrightnessItem(const SConfigMenuFacts& facts, CPageBuilder& page) {
  const bool display = page.Enabled(22);
  const bool lightbar = page.Enabled(23) && facts.HasLightbar();
  const bool keypad = page.Enabled(215) && facts.m_bHasKeypadBacklight;
  // Each bool adds 0 or 1. Past the test for more than one, exactly one flag is true, so the final
  // else can only mean the keypad.
  const int count = display + lightbar + keypad;
  if (count == 0) return;
  std::string text;
  if (count > 1)
    text = page.Text(2073, "Display and Lightbar Brightness");
  else if (display)
    text = page.Text(1587, "Display Brightness");
  else if (lightbar)
    text = page.Text(1598, "Lightbar Brightness");
  else
    text = page.Text(13, "Keypad Backlight Brightness");
  page.Raw(text, 2073, true);
}

}  // namespace

// A backhoe loader qualifies whatever its sensors are. Other excavator types need to have no mast
// sensor and a body sensor value of 0, 2 or 3.
bool SConfigMenuFacts::Is2DExcavatorSystem() const {
  if (m_nMachineType == eBackhoeLoader) return true;
  return IsExcavatorOrBackhoe() && m_nMastSensorType == eNoMastSensor &&
         (m_nExcavatorBodySensor == 0 || m_nExcavatorBodySensor == 2 || m_nExcavatorBodySensor == 3);
}
bool SConfigMenuFacts::SupportsBladeWear() const {
  return (Has3DMast() || HasElectricMasts() || IsLaserAugmentedSystemType(m_nSystemType)) && !IsCompactor() &&
         !IsExcavatorOrBackhoe();
}
bool SConfigMenuFacts::SupportsBladeRoll() const {
  return m_bUsingBladePitchSensor && m_bUsingMainFallSensor && (IsDozerType() || IsGrader());
}
// Mounting location 4 rules out only the 3D mast as a reason. A grader with a mast there still
// qualifies through a nonzero left or right mast type.
bool SConfigMenuFacts::SupportsBoltHoleAdjustment() const {
  return IsGrader() && ((Has3DMast() && !IsMastAtMountingLocation4()) || HasElectricMasts() || m_nLeftMastType != 0 ||
                        m_nRightMastType != 0);
}
// Chooses between the plural and singular text of the lightbar scale item; it does not decide
// whether the item appears.
bool SConfigMenuFacts::HasHorizontalLightbarScale() const {
  return IsExcavatorOrBackhoe() || (Has3DMast() && !IsMastAtMountingLocation4()) || m_bUsingBladeCrossSlopeSensor ||
         m_nMastSensorType == eDual2D || m_nMachineType == eKWOBLTTT;
}

std::vector<SConfigMenuItem> BuildConfigurationPage(const SConfigMenuFacts& f, const SConfigMenuOptions& options) {
  std::vector<SConfigMenuItem> items;
  CPageBuilder page(options, &items);
  // Option 0 switches the whole page: when it is off, even items added without an option test are
  // left out.
  if (!page.Enabled(0)) return items;
  if (f.m_bDemonstrationMode) page.Raw(page.Text(2361, "Demonstration"), 2361, true);
  if (f.Has3DMast() && page.Enabled(162)) {
    std::string text = page.Text(20050, "Select Design");
    // With the folder "Site A" the item reads "Select Design: Site A"; without a folder it stays
    // "Select Design".
    if (!f.m_strDesignFolder.empty()) text += ": " + f.m_strDesignFolder;
    page.Raw(text, 20050, page.Selected(162));
  }
  // Option 193 sets only the tick here, so the item appears even when the option is off. For the
  // bucket item below, the same option decides whether it exists at all.
  if (f.IsExcavatorOrBackhoe() && f.Is2DExcavatorSystem())
    page.Raw(page.Text(4294, "Bucket Focus") + ": " + page.Text(f.m_nBucketFocusTextId, ""), 4294, page.Enabled(193));
  if (f.IsExcavatorOrBackhoe() && page.Enabled(193))
    page.Raw(f.m_bBucketDefined ? "Select Bucket: " + f.m_strBucketName : std::string("Create Bucket"), 4341,
             page.Enabled(193));
  if (f.m_bBenchSensorAvailable) page.Option(20515, "Bench", 161);
  // Both branches give command 20288, so one command serves both texts. On a 3D system option 157
  // must be enabled for the item to appear; otherwise the item is shown regardless and 157 only
  // ticks it.
  if (f.m_bAllowsVerticalOffset) {
    if (f.m_b3DSystemType)
      page.Option(20288, "Vertical Offset", 157);
    else
      page.Raw(WithoutLineBreaks(page.Text(5651, "Elevation\nOffset")), 20288, page.Selected(157));
  }
  if (f.m_nNavigationModel != 0 && f.Has3DMast()) page.Option(20289, "Horizontal Offset", 159);
  if (f.HasGNSSMast()) page.Option(3352, "GPS Accuracy", 179);
  if (f.IsExcavatorOrBackhoe() && f.HasTotalStationMast()) page.Option(117, "ZWJ Accuracy", 198);
  if (f.SupportsBladeWear() && f.m_bGradeToleranceMachine && f.Has3DMast() && page.Enabled(1)) {
    // The brand may replace the id, and the replaced id becomes the command as well as the text's
    // key. Whatever handles the command must therefore know the brand's ids too.
    const UINT id = page.Brand(1459);
    page.Raw(page.Text(id, "Blade Wear"), id, page.Selected(1));
  }
  // A 3D mast at location 4 removes all the items in this block, except on an eKWOBLTTT machine.
  // The three items share option 158, and the branches exclude each other: the default grader gets
  // 6063, while a GNSS dozer on a 3D system gets 237.
  if (!f.IsMastAtMountingLocation4() || f.m_nMachineType == eKWOBLTTT) {
    if (!f.IsExcavatorOrBackhoe() && f.m_nMachineType != eBackhoeLoader && f.m_b2DSystemType) {
      page.Option(6063, "Sensor Selection", 158);
      if (f.m_bGuidanceUsesCrossSlope) page.Option(6015, "Target Slope", 158);
    } else {
      page.Option(237, "Guidance Method", 158);
    }
  }
  if (f.m_b2DSystemType && f.m_nLeftMastType == 1 && f.m_nRightMastType == 1 && f.m_nVerticalGuidanceMethod == 10 &&
      f.m_bPresentDevices32And34)
    page.Option(5425, "Linked Elevation Adjustment", 217);
  if (f.m_bK7W3GradeControl && f.m_b3DSystemType) page.Option(5199, "Grade Control Method", 202);
  if (f.SupportsBladeRoll()) page.Option(1953, "Blade Roll", 197);
  // A compactor needs more than its type: a 3D mast and an intelligent compaction setting other
  // than 1.
  if (f.IsDozerType() || f.IsGrader() || f.m_nMachineType == eMillerPlaner || f.m_nMachineType == eTowedScraper ||
      (f.IsCompactor() && f.Has3DMast() && f.m_nIntelligentCompaction != 1))
    page.Option(1685, "Increment Switch Adjustment", 13);
  if (f.Is2DExcavatorSystem()) {
    page.Option(4349, "Measure Mode", 194);
    page.Option(72, "Increment Adjustment", 185);
  }
  // Both texts share command 1201; 1568 is only a text id. The next item requires that there is no
  // lightbar, so the scale and the on-grade tolerance never appear together.
  if (page.Enabled(16) && f.HasLightbar())
    page.Raw(f.HasHorizontalLightbarScale() ? page.Text(1201, "Lightbar Scales") : page.Text(1568, "Lightbar Scale"),
             1201, page.Selected(16));
  if (!f.HasLightbar()) page.Option(1917, "On-Grade Tolerance", 20);
  // Option 21 stands above options 22, 23 and 215: when it is off, none of them can bring the
  // brightness item in.
  if (page.Enabled(21)) AddBrightnessItem(f, page);
  // One enabled option of the five is enough, and it is not matched to the kind of sensor fitted.
  // The item still needs option 19. Excavators are excluded below and get command 20522 from the
  // installation page, under option 89.
  const bool bladeSensorCalibration =
      f.m_bUsesBladeSensors &&
      (page.Enabled(168) || page.Enabled(169) || page.Enabled(170) || page.Enabled(171) || page.Enabled(172));
  const bool mastCalibration =
      (f.m_nLeftMastType == 1 || f.m_nRightMastType == 1) && (page.Enabled(167) || page.Enabled(173));
  if (!f.IsExcavatorOrBackhoe() && (bladeSensorCalibration || mastCalibration))
    page.Option(20522, "Calibrate Sensors", 19);
  if (f.Has3DMast()) page.Option(2488, "Map Recording", 24);
  if (f.Has3DMast() && page.Enabled(210) && f.m_nTerrainRecordingMode == 8 && f.m_nNavigationModel != 0)
    page.Option(5302, "Record Point", 210);
  if (f.Has3DMast() && f.IsCompactor() && (f.m_nTerrainRecordingMode == 6 || f.m_nTerrainRecordingMode == 7) &&
      f.m_bLoadedFile)
    page.Option(5478, "In-Field Reporting", 230);
  if (f.Has3DMast() && f.IsCompactor() && f.m_nIntelligentCompaction != 0) {
    const UINT id = page.Brand(3344);
    page.Option(page.Text(id, "KZQ Color Scales"), id, 163);
  }
  if (f.Has3DMast() && (f.IsDozerType() || f.IsGrader()) && f.m_bHasBladeOnGroundSensor)
    page.Option(6014, "Blade On Ground Adjustment", 228);
  if (f.m_bAutoControlsAllowed) page.Option(1699, "Valve Speed", 30);
  // Needs electric masts and automatic controls, and gives way once Tindrell is enabled.
  if (f.IsDozerType() && f.HasElectricMasts() && f.m_bAutoControlsAllowed && !f.m_bTindrellEnabled)
    page.Option(4048, "Stability", 166);
  if (f.SupportsBoltHoleAdjustment()) page.Option(2086, "Adjust Bolt Hole", 34);
  if (f.Has3DMast()) page.Option(2032, "Avoidance Zone", 51);
  page.Option(1203, "Text Items", 36);
  if (f.IsScraper()) page.Option(1856, "Display Direction", 43);
  if ((f.IsGrader() || f.IsDozerType()) && f.m_bZB655SensorSet && f.m_nControlBoxType == 1)
    page.Option(3034, "ZB655 Connections", 147);
  if (f.Has3DMast() && f.m_bPlanViewAvailable) page.Option(31, "Plan View", 42);
  page.Option(20569, "Beeper", 52);
  page.Option(1430, "Save Settings", 44);
  page.Option(1431, "Restore Settings", 47);
  if (f.HasGNSSMast()) page.Option(1393, "GPS Receiver Configuration", 53);
  if (f.m_b3DGuidanceMethod && f.m_nRadio != 2) page.Option(4385, "Select Radio Band", 196);
  if (f.IsOfficeSyncConfigured()) page.Option(5000, "Synchronize Now", 200);
  // The command carries the position in the program list, so skipped entries must not shift the
  // numbers: in {"abc", "", "tool"} the last one gets 0x20002. No option is asked for these items.
  for (size_t index = 0; index < f.m_menuExecutableTexts.size(); ++index) {
    // A program named only ".mnu.exe" has no item but keeps its index.
    if (!f.m_menuExecutableTexts[index].empty())
      page.Raw(f.m_menuExecutableTexts[index], kMenuExecutableCommand + static_cast<DWORD>(index), true);
  }
  // Added last so that Diagnostics closes the page, after any menu programs.
  page.Option(20070, "Diagnostics", 54);
  return items;
}

std::vector<SConfigMenuItem> BuildInstallationPage(const SConfigMenuFacts& f, const SConfigMenuOptions& options) {
  std::vector<SConfigMenuItem> items;
  CPageBuilder page(options, &items);
  // Option 67 gates this page as option 0 gates the configuration page.
  if (!page.Enabled(67)) return items;
  page.Option(20226, "Machine Settings", 68);
  if (f.m_nUnitsItems > 0) page.Option(20184, "Units", 71);
  page.Option(20306, "Machine Dimensions", 77);
  // The radio setting holds one value, so the items for 1, 0 and 3 exclude each other. This one is
  // shown whatever option 126 says, which only ticks it.
  if (f.HasGNSSMast() && f.m_nRadio == 1)
    page.Raw(page.Text(1396, "Control Box's Radio Port"), 1396, page.Selected(126));
  if ((f.HasTotalStationMast() || f.HasGNSSMast()) && f.m_nRadio == 0)
    page.Option(2982, "Machine Radio Configuration", 141);
  if (f.HasExternalLightbar()) page.Option(20156, "Lightbar Connections", 79);
  if (f.m_nRadio == 3) page.Option(5516, "Remote Base Configuration", 222);
  if (f.IsExcavatorOrBackhoe()) {
    page.Option(20522, "Calibrate Sensors", 89);
    page.Option(2025, "Arm Sensor Connections", 82);
  }
  if (f.Is2DExcavatorSystem()) {
    if (f.m_bLaserCatcherSupport) page.Option(4364, "Laser Catcher Support", 195);
    if (f.m_bCabRotationSupport) page.Option(5298, "Cab Rotation Support", 214);
  }
  // A fixed valve calibration leaves nothing to calibrate, so it removes the whole block, Valve
  // Tune included. The two calibration items share option 81 but have different commands, 5204 and
  // 1670.
  if (f.m_bAutoControlsAllowed && !f.m_bUsingFixedValveCalibration && f.m_nMachineType != eKWOBLTTT) {
    if (f.IsDozerType() && f.m_bValveAutoTuneSensorSet && !f.Has3DMast() && f.m_bTindrellEnabled)
      page.Option(5204, "Valve Calibration / Valve Tune", 81);
    else
      page.Option(1670, "Valve Calibration", 81);
    if (f.IsDozerType() && f.HasTotalStationMast() && f.m_nQYJType == 1) page.Option(1131, "Valve Tune", 155);
  }
  // Compares exact machine types instead of calling IsDozerType, so widening the dozer family does
  // not widen this item.
  if ((f.m_nMachineType == eDozer || f.m_nMachineType == eGrader || f.m_nMachineType == eRubberTyreDozer) &&
      f.m_bAutoControlsAllowed && f.m_bUsingBladeRotationSensor && f.m_bUsingBladeCrossSlopeSensor)
    page.Option(5424, "Dip Reduction", 216);
  if (f.IsGrader() && !f.Has3DMast()) page.Option(5310, "Cross Coupling", 212);
  // Looks only at the radio type, while the item below also requires wireless communication to be
  // enabled. A type of 3 with communication off gives this item alone.
  if (f.m_nWirelessCommsRadioType == 3) page.Option(5442, "Modem Settings", 218);
  if (f.IsOfficeSyncConfigured()) page.Option(5001, "Quenrix Orvanet Settings", 201);
  if (f.Has3DMast()) page.Option(3421, "Production Reporting", 164);
  page.Option(20333, "Upgrade Firmware", 85);
  page.Option(20198, "Select Language", 148);
  page.Option(1217, "Operator Configuration", 87);
  return items;
}

// Asks no operator option and does not test m_bDeveloperMenu, so whether to show the page is up to
// the caller. Every item is ticked.
std::vector<SConfigMenuItem> BuildDeveloperPage(const SConfigMenuFacts& f, const SConfigMenuOptions& options) {
  std::vector<SConfigMenuItem> items;
  CPageBuilder page(options, &items);
  // Two kinds of command share this page: small numbers of its own with fixed English text, and
  // string ids that are also looked up as text.
  const auto add = [&page](DWORD command, const char* text) { page.Raw(text, command, true); };
  const auto addString = [&page](UINT id, const char* english) { page.Raw(page.Text(id, english), id, true); };
  add(5, "Debug Logging");
  add(1, "Valve Calibration");
  add(22, "Parameter Editing");
  if (f.m_bAutoControlsAllowed) {
    addString(3032, "Common PID Parameters");
    if (f.IsDozerType()) {
      addString(1603, "PID Dozer Lift Gain Constants");
      addString(2929, "PID Dozer Tilt Gain Constants");
    } else {
      addString(3033, "Grader PID gains");
      addString(3117, "Auto Sensitivity");
    }
    addString(2000, "Smith Predictor Latencies");
    // An enabled Tindrell can be disabled or set up, and one that is merely supported can be
    // enabled. Any other machine gets no Tindrell item.
    if (f.m_bTindrellEnabled) {
      addString(163, "Disable Tindrell");
      addString(4461, "Tindrell Settings");
    } else if (f.m_bTindrellMachine) {
      addString(5209, "Enable Tindrell");
    }
    addString(1197, "Set Controls to Defaults & Shutdown");
  }
  if (f.HasTotalStationMast() && f.m_nQYJType == 2) add(9, "Load/Save Scratchpad");
  if (!f.m_bManagerMode) add(2, "Goto Manager Mode");
  // Here and in the pairs below, the item offers the state that is not current. Each direction has
  // its own command, so the command alone tells which change was chosen.
  if (f.m_bKQRsOnGPSBus)
    add(7, "KQR's on sensor bus");
  else
    add(8, "KQR's on gps bus");
  if (f.m_bSBASTestOn)
    add(11, "SBAS Test Settings Off");
  else
    add(10, "SBAS Test Settings On");
  add(12, "Use ZOLK on USB IP connection");
  add(14, "Check available memory");
  if (f.IsExcavatorOrBackhoe() && (f.m_nMastSensorType == eSingleGNSS || f.m_nMastSensorType == eTotalStation))
    add(16, "Reset COR calculation");
  if (f.m_bTiltMessagesOn)
    add(17, "Turn Tilt Msgs Off");
  else
    add(18, "Turn Tilt Msgs On");
  if (f.m_bCPUUsageReporting)
    add(20, "Turn off CPU usage reporting");
  else
    add(19, "Turn on CPU usage reporting");
  add(21, "Evaluate Fonts");
  add(23, "YF735 Flash Data Download");
  return items;
}
