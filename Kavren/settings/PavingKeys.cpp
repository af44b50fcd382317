/*
 * Declares the settings of a paver or kerb-and-gutter machine and of its display in a settings
 * store, giving keys their paths, defaults and, where it matters, ranges. DeclareKeys runs the
 * common groups and then the machine groups, binding the handles in the one CPavingKeys that
 * GetPavingKeys returns, and hooks the store's commits for mould selection and bench changes. The
 * functions that restore, clear, select or compact settings work through those same handles, so a
 * declaration has to come first. Kerb controller keys exist for several models at once, and the
 * set for the current model is copied into the Current members. ReleasePavingKeys takes the hooks
 * off and empties the handles again.
 */
#include "Kavren/settings/PavingKeys.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "Kavren/settings/KeyAttributes.h"
#include "Kavren/settings/Mold.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

// Not constexpr, because std::atan is not a constant expression in the standard. It may therefore
// be set during start-up, so calling the declaring functions from another file's static
// initialiser could find it still 0, and the angle limits and variances derived from it would be 0
// too.
const double kPi = 4 * std::atan(1.0);
constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 10;
constexpr int kBuildNumber = 0;
constexpr int kDefaultDeveloperAccessCode = 2718081;

// DeclareKeys adds the commit hooks under these tags and ReleasePavingKeys removes them by the
// same tags, so both sides must go on using the same constants.
const char kMoldHookTag[] = "Kavren mould selection";
const char kBenchHookTag[] = "Kavren bench settings";

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Guards g_benchHandler, which one thread may replace while a commit on another is about to call
// it. It is held only while the handler is copied or assigned, not while the handler runs.
std::mutex g_benchHandlerLock;
std::function<void()> g_benchHandler;

// Squared angle in degrees, as radians squared.
double DegreesSquared(double degrees) {
  // The keys that use this are variances in radians squared, while the arguments read as standard
  // deviations in degrees. For 4.5 degrees, r is 0.07854 and the default becomes about 0.00617.
  // Squaring before converting would be wrong by another factor of pi / 180.
  const double r = degrees * kPi / 180;
  return r * r;
}

// A nullable key can hold null as a state of its own, whereas a key that is not nullable falls
// back to its default when null is written.
store::CKeyAttributes Nullable(const store::CKeyAttributes& a) { return WithNullable(a, true); }
// Booleans are kept as the numbers 1 and 0, with no range attached.
store::CKeyAttributes Flag(bool value) { return NumberKey(value ? 1 : 0); }
// The default text is a real point, "0,0,0", so a key declared with this alone does not tell an
// unset point from one at the origin.
store::CKeyAttributes Origin() { return CoordKeyAttributes(0, 0, 0); }

// The three arguments of NumberKey are the default, the lowest and the highest value. Station,
// with (1, 0, 3), starts at 1 and admits 0 to 3. The ranges have to grow along with the lists of
// units that these numbers select from.
void DeclareUnitsKeys(store::CAppSettings& s, CPavingKeys& k) {
  k.UnitsDistance.Initialise(s, "Display.Units.Distance", NumberKey(0, 0, 5));
  k.UnitsDistanceImperialOffsetInches.Initialise(s, "Display.Units.DistanceImperialOffsetInches", Flag(true));
  k.UnitsSpeed.Initialise(s, "Display.Units.Speed", NumberKey(0, 0, 1));
  k.UnitsGrade.Initialise(s, "Display.Units.Grade", NumberKey(0, 0, 5));
  k.UnitsCrossfall.Initialise(s, "Display.Units.Crossfall", NumberKey(1, 0, 5));
  k.UnitsStation.Initialise(s, "Display.Units.Station", NumberKey(1, 0, 3));
}

// Margins and the default zoom may be null as well as lie in their range. Both zoom extent corners
// default to the origin, so until they are set the extent has no size.
void DeclarePlanViewKeys(store::CAppSettings& s, CPavingKeys& k) {
  k.PlanViewEnableRotation.Initialise(s, "Display.PlanView.EnableRotation", NumberKey(1));
  k.PlanViewEnableAutoPan.Initialise(s, "Display.PlanView.EnableAutoPan", NumberKey(1));
  k.PlanViewAutoPanMargin.Initialise(s, "Display.PlanView.AutoPanMargin", Nullable(NumberKey(0.1, 0, 1)));
  k.PlanViewDefaultZoom.Initialise(s, "Display.PlanView.DefaultZoom", Nullable(NumberKey(15, 1, 100)));
  k.PlanViewZoomMargin.Initialise(s, "Display.PlanView.ZoomMargin", Nullable(NumberKey(0.1, 0, 1)));
  k.PlanViewZoomExtentBottomRight.Initialise(s, "Display.PlanView.ZoomExtentBottomRight", Origin());
  k.PlanViewZoomExtentTopLeft.Initialise(s, "Display.PlanView.ZoomExtentTopLeft", Origin());
}

// Gives the version, build number and compile date as one line. The date is that of compiling this
// very file, so a partial build that leaves this file alone keeps the earlier date. The minor
// version is printed as a whole number, so 1 and 10 read "1.10", not "1.1".
std::string BuildInfoText() {
  // The compiler's date is "Mmm dd yyyy" (a blank before a one-digit day).
  const std::string date = __DATE__;
  // Ample for the text: three integers, a three-letter month, a day and a four-digit year.
  // snprintf would cut a longer text short rather than write past the end.
  char buffer[96];
  // The date is picked apart by position: 0 to 2 the month, 4 and 5 the day, 7 onwards the year.
  // For a day field of " 5", atoi skips the blank and gives 5, so the result has one space before
  // the day instead of two.
  std::snprintf(buffer, sizeof buffer, "%d.%d-%d %s %d %s", kMajorVersion, kMinorVersion, kBuildNumber,
                date.substr(0, 3).c_str(), std::atoi(date.substr(4, 2).c_str()), date.substr(7).c_str());
  return buffer;
}

void DeclareApplicationKeys(store::CAppSettings& s, CPavingKeys& k) {
  // The version keys only record which release wrote the file.
  store::CKeyID<int>().Initialise(s, "Display.Application.MajorVersion", NumberKey(kMajorVersion));
  store::CKeyID<int>().Initialise(s, "Display.Application.MinorVersion", NumberKey(kMinorVersion));
  // These handles are temporaries, unlike the members of CPavingKeys filled in below, so later
  // code has no handle for the version settings and must look them up by path.
  store::CKeyID<std::string>().Initialise(s, "Display.Application.BuildInfo", TextKeyAttributes(BuildInfoText()));
  k.LastSettingsSaveTime.Initialise(s, "Display.Application.LastSettingsSaveTime", DefaultKeyAttributes());
  k.DebugLogging.Initialise(s, "Display.Application.DebugLogging", NumberKey(0));
  k.EnableDeveloperMenu.Initialise(s, "Display.Application.EnableDeveloperMenu", NumberKey(0));
  k.IOManagerWatchdog.Initialise(s, "Display.Application.IOManagerWatchdog", NumberKey(0));
  k.LanguageDLLName.Initialise(s, "Display.Application.LanguageDLLName", DefaultKeyAttributes());
  k.CPUUsageReporting.Initialise(s, "Display.Application.CPUUsageReporting", NumberKey(0));
  k.CPUUsageLogPeriod.Initialise(s, "Display.Application.CPUUsageLogPeriod", NumberKey(300));
  k.CPUUsageFramePeriod.Initialise(s, "Display.Application.CPUUsageFramePeriod", NumberKey(0));
  k.DeveloperAccessCode.Initialise(s, "Display.Application.DeveloperAccessCode",
                                   NumberKey(kDefaultDeveloperAccessCode));
}

// Declares the design selection and its offsets. The four offsets start at 0 and carry no range,
// so a limit on them has to be enforced by whoever sets them.
void DeclareDesignKeys(store::CAppSettings& s, CPavingKeys& k) {
  k.LogDesignPoints.Initialise(s, "Display.Design.LogDesignPoints", Flag(false));
  k.LastDesign.Initialise(s, "Display.Design.LastDesign", DefaultKeyAttributes());
  k.CurrentDesign.Initialise(s, "Display.Design.CurrentDesign", DefaultKeyAttributes());
  k.SelectLineMethod.Initialise(s, "Display.Design.SelectLineMethod", NumberKey(0, 0, 2));
  // With all three coordinates at kNoValue, CoordKeyAttributes leaves the default text alone, so
  // "nothing selected" stays distinct from a selection at the origin.
  k.SelectionCoord.Initialise(s, "Display.Design.SelectionCoord", CoordKeyAttributes(kNoValue, kNoValue, kNoValue));
  k.SelectedNamedAlignment.Initialise(s, "Display.Design.SelectedNamedAlignment", NumberKey(0));
  k.VertOffset.Initialise(s, "Display.Design.VertOffset", NumberKey(0));
  k.HorzOffset.Initialise(s, "Display.Design.HorzOffset", NumberKey(0));
  k.SlopeOffset.Initialise(s, "Display.Design.SlopeOffset", NumberKey(0));
  k.PitchOffset.Initialise(s, "Display.Design.PitchOffset", NumberKey(0));
}

// Builds one list of line keys per screen, with paths such as
// "Display.TextScreens.TextView1.Line10". The lines are numbered from 1 in the path but from 0 in
// the list, so Line1 is element 0. The table gives 5 + 5 + 5 + 10 + 10 = 35 keys.
void DeclareTextScreensKeys(store::CAppSettings& s, CPavingKeys& k) {
  const store::CKeyAttributes line = NumberKey(0, 0, eLastInfoLineType);
  // The position in this table is the index into InfoLines, so reordering the rows would attach
  // the stored lines to other screens. If kInfoLineScreens grew without a new row, the extra entry
  // would have 0 lines and a null name that the inner loop never reaches, leaving that list empty.
  const struct {
    const char* screen;
    int lines;
  } kScreens[kInfoLineScreens] = {
      {"PlanView", 5}, {"CrossSectionView", 5}, {"ProfileView", 5}, {"TextView1", 10}, {"TextView2", 10}};
  for (int i = 0; i < kInfoLineScreens; ++i) {
    CInfoLineList& list = k.InfoLines[i];
    // Keys can be declared more than once on the same handles. Without this, a second pass would
    // append to the list and PlanView would have 10 entries for its 5 settings.
    list.clear();
    for (int n = 1; n <= kScreens[i].lines; ++n) {
      store::CKeyIDint<EInfoScreenDisplayLineType> key;
      // The key is bound before it is copied into the list, so the list holds a bound handle.
      // Pushing it first would store an unbound one.
      key.Initialise(s, std::string("Display.TextScreens.") + kScreens[i].screen + ".Line" + std::to_string(n), line);
      list.push_back(key);
    }
  }
}

// Declared along with the kerb keys, although the paths lie under "Display.".
// RestoreMachineDefaults matches "Machine.*" and so leaves these view settings as they are.
void DeclareProfileViewKeys(store::CAppSettings& s, CPavingKeys& k) {
  k.ProfileViewReverseView.Initialise(s, "Display.ProfileView.ReverseView", NumberKey(0));
  k.ProfileViewVerticalScale.Initialise(s, "Display.ProfileView.VerticalScale", Nullable(NumberKey(2, 1, 10)));
  k.ProfileViewAutoPanMargin.Initialise(s, "Display.ProfileView.AutoPanMargin", Nullable(NumberKey(0.05, 0, 1)));
  k.ProfileViewDefaultZoom.Initialise(s, "Display.ProfileView.DefaultZoom", Nullable(NumberKey(25, 1, 100)));
  k.ProfileViewZoomMargin.Initialise(s, "Display.ProfileView.ZoomMargin", Nullable(NumberKey(0.05, 0, 1)));
}

void DeclareCrossSectionViewKeys(store::CAppSettings& s, CPavingKeys& k) {
  k.CrossSectionViewVerticalScale.Initialise(s, "Display.CrossSectionView.VerticalScale",
                                             Nullable(NumberKey(2, 1, 10)));
  k.CrossSectionViewAutoPanMargin.Initialise(s, "Display.CrossSectionView.AutoPanMargin",
                                             Nullable(NumberKey(0.05, 0, 1)));
  k.CrossSectionViewDefaultZoom.Initialise(s, "Display.CrossSectionView.DefaultZoom", Nullable(NumberKey(25, 1, 100)));
  k.CrossSectionViewZoomMargin.Initialise(s, "Display.CrossSectionView.ZoomMargin", Nullable(NumberKey(0.05, 0, 1)));
  k.CrossSectionViewDisplayDesignPlaneApproximations.Initialise(
      s, "Display.CrossSectionView.DisplayDesignPlaneApproximations", Flag(false));
}

// ---- Kerb and gutter ----

void DeclareKerbDimensionKeys(store::CAppSettings& s, CPavingKeys& k) {
  // Prefixes are joined to the names as plain text, so each carries its own final dot. Changing
  // one moves the settings to new paths, and values already stored under the old paths are no
  // longer found through these handles.
  const std::string d = "Machine.CurbMachine.Dimensions.";
  k.KerbRearTargetStrikePointTolerance.Initialise(s, d + "RearTargetStrikePointTolerance", NumberKey(0.01));
  k.KerbMeasureupQualityTolerance.Initialise(s, d + "MeasureupQualityTolerance", NumberKey(0.005));
  k.KerbInstallationRetrieved.Initialise(s, d + "Installation.Retrieved", Flag(false));
  const std::string i = d + "Installation.";
  // Installation points default to the origin and are not nullable, unlike the daily points
  // further down. KerbInstallationRetrieved, which starts at 0, is a separate flag and not
  // something derived from the coordinates.
  k.KerbInstallationFrontMastBottom.Initialise(s, i + "FrontMast.Bottom", Origin());
  k.KerbInstallationFrontMastTop.Initialise(s, i + "FrontMast.Top", Origin());
  k.KerbInstallationFrontMastTarget.Initialise(s, i + "FrontMast.Target", Origin());
  k.KerbInstallationRearMastMinSideshiftBottom.Initialise(s, i + "RearMast.MinSideshift.Bottom", Origin());
  k.KerbInstallationRearMastMinSideshiftTop.Initialise(s, i + "RearMast.MinSideshift.Top", Origin());
  k.KerbInstallationRearMastMinSideshiftTarget.Initialise(s, i + "RearMast.MinSideshift.Target", Origin());
  k.KerbInstallationRearMastMaxSideshiftBottom.Initialise(s, i + "RearMast.MaxSideshift.Bottom", Origin());
  k.KerbInstallationRearMastMaxSideshiftTop.Initialise(s, i + "RearMast.MaxSideshift.Top", Origin());
  k.KerbInstallationBodyPoint.Initialise(s, i + "BodyPoint", Origin());
  // The daily measurements are cleared to the null coordinate (ClearDailyCalibration), which the
  // store keeps only in a nullable key; a key that is not nullable would take its default
  // (0, 0, 0) instead, a point that reads as measured.
  const std::string daily = d + "Daily.";
  // One attribute set for all six daily points. A new daily point needs this set here and also an
  // entry in ClearDailyCalibration, or yesterday's value would survive the clearing.
  const store::CKeyAttributes dailyPoint = Nullable(Origin());
  k.KerbDailyMachineBodyPoint.Initialise(s, daily + "Machine.BodyPoint", dailyPoint);
  k.KerbDailyMachineFrontTargetStrikePoint.Initialise(s, daily + "Machine.FrontTargetStrikePoint", dailyPoint);
  k.KerbDailyMachineRearTargetStrikePointShifted.Initialise(s, daily + "Machine.RearTargetStrikePoint_Shifted",
                                                            dailyPoint);
  k.KerbDailyMoldPoint1.Initialise(s, daily + "Mold.Point1", dailyPoint);
  k.KerbDailyMoldPoint2.Initialise(s, daily + "Mold.Point2", dailyPoint);
  k.KerbDailyMoldPoint3.Initialise(s, daily + "Mold.Point3", dailyPoint);

  // Must be bound before the next call, which receives this handle and needs it to refer to the
  // store.
  k.KerbCurrentMoldName.Initialise(s, "Machine.CurbMachine.CurrentMoldName", DefaultKeyAttributes());
  DeclareMoldKeys(s, k.KerbCurrentMoldName);

  k.KerbFrontElevationSensorOffsetDistance.Initialise(s, d + "FrontElevationSensorOffsetDistance",
                                                      Nullable(NumberKey(3, 0, 20)));
  // This set lives under "Temp." rather than "Machine.", so the pattern used by
  // RestoreMachineDefaults does not reach it.
  k.KerbDefaultValveSettings.Initialise(s, "Temp.CurbMachine.DefaultValveSettings.", false);
  k.KerbFrontGrade.Initialise(s, "Machine.CurbMachine.Controllers.FrontGrade.", false);
  k.KerbRearGrade.Initialise(s, "Machine.CurbMachine.Controllers.RearGrade.", false);
  const std::string all = "Machine.CurbMachine.Controllers.All.";
  // The two minimum drives share 128 as a default and as a limit: the extend value may only move
  // up from it, to 192, and the retract value only down, to 63. Keeping the ranges on either side
  // of 128 means the two can meet but not cross.
  k.KerbAllMinimumDriveExtend.Initialise(s, all + "MinimumDriveExtend", NumberKey(128, 128, 192));
  k.KerbAllDynamicRangeExtend.Initialise(s, all + "DynamicRangeExtend", NumberKey(63, 0, 127));
  k.KerbAllMinimumDriveRetract.Initialise(s, all + "MinimumDriveRetract", NumberKey(128, 63, 128));
  k.KerbAllDynamicRangeRetract.Initialise(s, all + "DynamicRangeRetract", NumberKey(64, 0, 127));
  k.KerbAllOffStringLineDrive.Initialise(s, all + "OffStringLineDrive", NumberKey(230, 200, 250));
}

void DeclareKerbAngleSensorKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string a = "Machine.CurbMachine.AngleSensors.";
  // The upper limit is written in radians, kPi / 4 being 45 degrees. Null is accepted too, which
  // the matching paver key does not allow.
  k.KerbMaxCalibrationVariance.Initialise(s, a + "MaxCalibrationVariance", Nullable(NumberKey(0.00174, 0, kPi / 4)));
  k.KerbCalibrationTriggerSampleCount.Initialise(s, a + "CalibrationTriggerSampleCount", NumberKey(10, 1, 10000));
  k.KerbGrunoPitchNullPoint.Initialise(s, a + "GrunoPitchNullPoint", NumberKey(0));
  k.KerbGrunoCrossSlopeNullPoint.Initialise(s, a + "GrunoCrossSlopeNullPoint", NumberKey(0));
  // The handler adds its own names directly to the prefix, which already ends in a dot. The
  // default reporting rate of 100 is also the highest that the handler's range allows.
  k.KerbAngleSensorHandler.Initialise(s, a, 100);
  // The default of -1 lies below the orientations 0 to 4 and keeps "not chosen" apart from
  // orientation 0. The paver's orientation keys start at 0 and have no such state.
  k.KerbMountingOrientation.Initialise(s, a + "MountingOrientation", NumberKey(-1, -1, 4));
  k.KerbMountedUpsideDown.Initialise(s, a + "MountedUpsideDown", Flag(true));
}

void DeclareKerbPositioningKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string x = "Machine.CurbMachine.Positioning.XslopeKalmanFilter.";
  k.XslopeEnable.Initialise(s, x + "Enable", Flag(true));
  // Anyone editing these variances in the store has to enter radians squared, not the degrees
  // written here. Only the defaults pass through DegreesSquared; a stored value is not converted.
  k.XslopeAngleMeasurementVariance.Initialise(s, x + "AngleMeasurementVariance", NumberKey(DegreesSquared(4.5)));
  k.XslopeAngularRateMeasurementVariance.Initialise(s, x + "AngularRateMeasurementVariance",
                                                    NumberKey(DegreesSquared(0.7)));
  k.XslopeAngleProcessVariance.Initialise(s, x + "AngleProcessVariance", NumberKey(DegreesSquared(0.22)));
  k.XslopeAngularRateProcessVariance.Initialise(s, x + "AngularRateProcessVariance", NumberKey(DegreesSquared(0.1)));
  k.XslopeBiasProcessVariance.Initialise(s, x + "BiasProcessVariance", NumberKey(DegreesSquared(0.0003)));

  const std::string y = "Machine.CurbMachine.Positioning.YawKalmanFilter.";
  k.YawAngleMeasurementVariance.Initialise(s, y + "AngleMeasurementVariance", NumberKey(DegreesSquared(240)));
  k.YawAngularRateMeasurementVariance.Initialise(s, y + "AngularRateMeasurementVariance", NumberKey(DegreesSquared(3)));
  k.YawAngleProcessVariance.Initialise(s, y + "AngleProcessVariance", NumberKey(DegreesSquared(1)));
  k.YawAngularRateProcessVariance.Initialise(s, y + "AngularRateProcessVariance", NumberKey(DegreesSquared(10)));
  k.YawBiasProcessVariance.Initialise(s, y + "BiasProcessVariance", NumberKey(DegreesSquared(0.003)));
  // A variance of its own for angles from the compass. One degree against the 240 above makes it
  // 240 * 240 = 57600 times smaller, so the two must not be mixed up: a Kalman filter trusts a
  // measurement more as its variance falls.
  k.YawAngleMeasurementVarianceCompass.Initialise(s, y + "AngleMeasurementVariance_Compass",
                                                  NumberKey(DegreesSquared(1)));
  k.YawSpeedFilterCutoff.Initialise(s, y + "SpeedFilterCutoff", NumberKey(0.5));
  k.YawAngleFilterCutoff.Initialise(s, y + "AngleFilterCutoff", NumberKey(0));
  k.YawDeweightPerCurvature.Initialise(s, y + "DeweightPerCurvature", NumberKey(200));
  k.YawSpeedFilterCutoffForTextItem.Initialise(s, y + "SpeedFilterCutoffForTextItem", NumberKey(0.2));
  k.YawUseCompass.Initialise(s, y + "UseCompass", Flag(true));
  k.YawCompassSerialPort.Initialise(s, y + "CompassSerialPort", DefaultKeyAttributes());
  // In radians over a full turn. The default is kNoValue rather than 0, because 0 is a valid
  // offset and would look like a compass already aligned.
  k.YawCompassOffsetAngle.Initialise(s, y + "CompassOffsetAngle", NumberKey(kNoValue, 0, 2 * kPi));
  k.YawUseZWJPathAdjustment.Initialise(s, y + "UseZWJPathAdjustment", Flag(true));
  k.YawTargetProjectionType.Initialise(s, y + "TargetProjectionType", NumberKey(1, 0, 2));
  k.YawMinSpeed.Initialise(s, y + "MinSpeed", NumberKey(0.01));
  k.YawMaxDistance.Initialise(s, y + "MaxDistance", NumberKey(0.5));
  k.YawSamplesToAverage.Initialise(s, y + "SamplesToAverage", NumberKey(20));
  k.YawMaxElevationDeviation.Initialise(s, y + "MaxElevationDeviation", NumberKey(0.125));
  k.YawMaxSteeringDeviation.Initialise(s, y + "MaxSteeringDeviation", NumberKey(0.125));
  k.YawMaxSlopeDeviation.Initialise(s, y + "MaxSlopeDeviation", NumberKey(2.284237255));
}

// Declares the controller sets of the different models whatever the current model is, so tuning
// for one survives a switch to another and back. The current model only decides which sets are
// copied at the end.
void DeclareKerbControllerKeys(store::CAppSettings& s, CPavingKeys& k, int model) {
  const std::string c = "Machine.CurbMachine.Controllers.";
  k.KerbSlopeGeneric.Initialise(s, c + "Slope.Generic.", true);
  k.KerbSlopeVarnetV10.Initialise(s, c + "Slope.VarnetV10.", false);
  k.KerbRearSteeringGeneric.Initialise(s, c + "RearSteering.Generic.", 0.0, false);
  k.KerbFrontSteeringGeneric.Initialise(s, c + "FrontSteering.Generic.", 1.5, false);
  k.KerbRearSteeringVarnetV10.Initialise(s, c + "RearSteering.VarnetV10", 1.0, false);
  k.KerbFrontSteeringVarnetV10.Initialise(s, c + "FrontSteering.VarnetV10", 1.0, false);
  k.KerbRearSteeringBrenmarkSF5B_C.Initialise(s, c + "RearSteering.BrenmarkSF5B_C", 0.0, false);
  k.KerbFrontSteeringBrenmarkSF5B_C.Initialise(s, c + "FrontSteering.BrenmarkSF5B_C", 1.0, false);
  k.KerbFrontSteeringCurvatureGain.Initialise(s, c + "FrontSteering.CurvatureGain", NumberKey(0));
  // Has to come last. The selection copies the handles bound above, so running it earlier would
  // copy handles that are unbound or left from a previous declaration.
  SelectKerbControllerKeys(model);
}

// ---- Paver ----

void DeclarePaverFilterKeys(store::CAppSettings& s, CPavingKeys& k) {
  // The lower limit of 0.01 keeps the cutoff above zero; null is the only other thing the key
  // accepts outside the range.
  k.PaverKV855XSlopeCutoff.Initialise(s, "Machine.Paver.Filters.KV855XSlopeCutoff",
                                      Nullable(NumberKey(0.2, 0.01, 100)));
  k.PaverDisplayPositionFilterLength.Initialise(s, "Machine.Paver.Filters.DisplayPositionFilterLength",
                                                NumberKey(10, 1, 10000));
}

// Shared by the left and right masts, which differ only in the prefix p and the group m, so a key
// added here appears for both. The lengths default to kNoValue, so an unmeasured mast is not
// mistaken for one measured as 0.
void DeclareMastKeys(store::CAppSettings& s, CPavingKeys::CMastKeys& m, const std::string& p) {
  m.MastExtension.Initialise(s, p + "MastExtension", NumberKey(kNoValue, 0, 100));
  m.MastHeightFromGroundWithZeroExtension.Initialise(s, p + "MastHeightFromGroundWithZeroExtension",
                                                     NumberKey(kNoValue, 0, 100));
  m.HeightOfStartingBlock.Initialise(s, p + "HeightOfStartingBlock", NumberKey(kNoValue, 0, 100));
  m.MastCentreInToOuterEdgeOfTowArm.Initialise(s, p + "MastCentreInToOuterEdgeOfTowArm", NumberKey(kNoValue, 0, 100));
  // The only length here that may be negative, since the mast centre can lie on either side of the
  // side plate; the others start at 0.
  m.MastCentreInFromSidePlate.Initialise(s, p + "MastCentreInFromSidePlate", NumberKey(kNoValue, -100, 100));
  m.MastCentreBackToScreedTrailingEdge.Initialise(s, p + "MastCentreBackToScreedTrailingEdge",
                                                  NumberKey(kNoValue, 0, 100));
  // Both leans are in radians and limited to 45 degrees either way. Their default is an upright
  // mast, 0, unlike the lengths above, which begin without a value.
  m.MastLeanInAtMeasureUp.Initialise(s, p + "MastLeanInAtMeasureUp", Nullable(NumberKey(0, -kPi / 4, kPi / 4)));
  m.MastLeanBackAtMeasureUp.Initialise(s, p + "MastLeanBackAtMeasureUp", Nullable(NumberKey(0, -kPi / 4, kPi / 4)));
}

void DeclarePaverDimensionKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string d = "Machine.Paver.Dimensions.";
  k.PaverMastType.Initialise(s, d + "MastType", NumberKey(2, 1, 3));
  k.PaverMastPosition.Initialise(s, d + "MastPosition", NumberKey(1, 1, 3));
  k.PaverMastPositionLeft.Initialise(s, d + "MastPositionLeft", NumberKey(1, 1, 2));
  k.PaverMastPositionRight.Initialise(s, d + "MastPositionRight", NumberKey(1, 1, 2));
  k.PaverMastSelected.Initialise(s, d + "MastSelected", NumberKey(1, 1, 3));
  k.PaverScreedWidth.Initialise(s, d + "ScreedWidth", NumberKey(kNoValue, 0, 500));
  k.PaverDistanceBetweenOuterEdgesOfTowArms.Initialise(s, d + "DistanceBetweenOuterEdgesOfTowArms",
                                                       NumberKey(kNoValue, 0, 100));
  k.PaverDistanceFromTowPointToSteeringPoint.Initialise(s, d + "DistanceFromTowPointToSteeringPoint",
                                                        NumberKey(2, 0, 100));
  k.PaverDistanceFromScreedTipToTowPoint.Initialise(s, d + "DistanceFromScreedTipToTowPoint",
                                                    NumberKey(kNoValue, 0, 100));
  // Signed, so the creation point can lie inwards or, with a negative value, outwards.
  k.PaverDesignPlaneCreationPointInwardsDistance.Initialise(s, d + "DesignPlaneCreationPointInwardsDistance",
                                                            NumberKey(0.2, -10, 10));
  k.PaverMastTopToMeasureUpTool.Initialise(s, d + "MastOffsetConstants.MastTopToMeasureUpTool", NumberKey(0.012));
  k.PaverMastTopToLurdoCentre.Initialise(s, d + "MastOffsetConstants.MastTopToLurdoCentre", NumberKey(0.16397));
  k.PaverMastHeightMeasureTo.Initialise(s, d + "MastHeightMeasureTo", NumberKey(1, 1, 3));
  DeclareMastKeys(s, k.PaverLeftMast, d + "LeftMast.");
  DeclareMastKeys(s, k.PaverRightMast, d + "RightMast.");
  k.PaverOrientationBufferMinPositions.Initialise(s, d + "OrientationBuffer.MinPositions", NumberKey(2));
  k.PaverOrientationBufferMaxPositions.Initialise(s, d + "OrientationBuffer.MaxPositions", NumberKey(5));
  k.PaverOrientationBufferMinPositionSeparationMetres.Initialise(s, d + "OrientationBuffer.MinPositionSeparationMetres",
                                                                 NumberKey(0.2));

  const std::string c = "Machine.Paver.Controller.";
  k.PaverMachineControlInterface.Initialise(s, c + "MachineControlInterface", NumberKey(1, 1, 3));
  k.PaverSlope.Initialise(s, c + "Slope", false);
  k.PaverLeftElevation.Initialise(s, c + "LeftElevation", false);
  k.PaverRightElevation.Initialise(s, c + "RightElevation", false);
  k.PaverOutputTestGradeDeviation.Initialise(s, c + "OutputTestGradeDeviation", Nullable(NumberKey(0.5, 0.001, 1)));
  k.PaverOutputTestSlopePercent.Initialise(s, c + "OutputTestSlopePercent", Nullable(NumberKey(40, 0, 100)));
}

// NotifyBenchSettingsChanged watches the two heights and the two 3D offsets declared here, but not
// the threshold variance. A further bench key that should wake the handler must be added to its
// condition as well.
void DeclarePaverBenchKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string b = "Machine.Paver.BenchSettings.";
  k.PaverLeftBenchPointHeight.Initialise(s, b + "LeftBenchPointHeight", NumberKey(kNoValue, -2000, 10000));
  k.PaverRightBenchPointHeight.Initialise(s, b + "RightBenchPointHeight", NumberKey(kNoValue, -2000, 10000));
  k.PaverLeft3DBenchOffset.Initialise(s, b + "Left3DBenchOffset", NumberKey(kNoValue));
  k.PaverRight3DBenchOffset.Initialise(s, b + "Right3DBenchOffset", NumberKey(kNoValue));
  // A variance, so both numbers are squares: the default is 0.005 * 0.005 = 0.000025 and the upper
  // limit 0.1 * 0.1 = 0.01. To allow a deviation of 0.02, the value to store is 0.0004.
  k.PaverBenchThresholdVariance.Initialise(s, b + "ThresholdVariance", NumberKey(2.5e-05, 0, 0.1 * 0.1));
}

void DeclarePaverAngleSensorKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string a = "Machine.Paver.AngleSensors.";
  k.PaverCalibrationMaxVariance.Initialise(s, a + "Calibration.MaxVariance", NumberKey(0.00174, 0, kPi / 4));
  k.PaverCalibrationTriggerSampleCount.Initialise(s, a + "Calibration.TriggerSampleCount", NumberKey(10, 1, 10000));
  k.PaverCalibrationLeftPitchOffset.Initialise(s, a + "Calibration.Left.PitchOffset", NumberKey(0));
  k.PaverCalibrationLeftSlopeOffset.Initialise(s, a + "Calibration.Left.SlopeOffset", NumberKey(0));
  k.PaverCalibrationRightPitchOffset.Initialise(s, a + "Calibration.Right.PitchOffset", NumberKey(0));
  k.PaverCalibrationRightSlopeOffset.Initialise(s, a + "Calibration.Right.SlopeOffset", NumberKey(0));
  k.PaverMountingLeftOrientation.Initialise(s, a + "Mounting.Left.Orientation", NumberKey(0, 0, 4));
  k.PaverMountingLeftUpsideDown.Initialise(s, a + "Mounting.Left.UpsideDown", NumberKey(0));
  k.PaverMountingRightOrientation.Initialise(s, a + "Mounting.Right.Orientation", NumberKey(0, 0, 4));
  k.PaverMountingRightUpsideDown.Initialise(s, a + "Mounting.Right.UpsideDown", NumberKey(0));
  // Same prefix as the keys above, so the handler's names sit beside "Calibration." and
  // "Mounting.". The paver asks for a reporting rate of 50 by default, half that of the kerb
  // machine.
  k.PaverAngleSensorHandler.Initialise(s, a, 50);
}

void DeclarePaverCANDiagnosticsKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string c = "Machine.Paver.CANDiagnostics.";
  k.PaverOutputDebugPositions.Initialise(s, c + "OutputDebugPositions", NumberKey(0));
  k.PaverOutputScreedModelData.Initialise(s, c + "OutputScreedModelData", NumberKey(0));
  k.PaverOutputVECData.Initialise(s, c + "OutputVECData", NumberKey(0));
}

void DeclarePaverLightbarKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string l = "Machine.Paver.Lightbars.";
  k.LightbarType.Initialise(s, l + "LightbarType", NumberKey(0, 0, 1));
  k.LightbarCommPort.Initialise(s, l + "CommPort", NumberKey(2, 0, 10));
  // The inversions carry the range 0 to 1 explicitly, where keys made with Flag have none.
  k.LightbarLeftInverted.Initialise(s, l + "LeftInverted", NumberKey(0, 0, 1));
  k.LightbarRightInverted.Initialise(s, l + "RightInverted", NumberKey(0, 0, 1));
  k.LightbarCentreInverted.Initialise(s, l + "CentreInverted", NumberKey(0, 0, 1));
  k.LightbarIntensity.Initialise(s, l + "Intensity", NumberKey(15, 0, 15));
  k.LightbarVerticalThreshold.Initialise(s, l + "VerticalThreshold", NumberKey(0.01, 0, 12.5));
  k.LightbarHorizontalThreshold.Initialise(s, l + "HorizontalThreshold", NumberKey(0.05, 0, 25));
}

void DeclarePaverControllersKeys(store::CAppSettings& s, CPavingKeys& k) {
  const std::string v = "Machine.Paver.Controllers.VirtualElevationControl.";
  k.VECOn.Initialise(s, v + "On", NumberKey(1));
  k.VECOffset.Initialise(s, v + "Offset", NumberKey(0));
  // The default limits are not symmetric: around the starting offset of 0 they reach 0.2 upwards
  // but only 0.03 downwards. The lower limit is stored with its sign.
  k.VECOffsetLimitUpper.Initialise(s, v + "OffsetLimitUpper", NumberKey(0.2));
  k.VECOffsetLimitLower.Initialise(s, v + "OffsetLimitLower", NumberKey(-0.03));
  k.VECFilterCutoffFrequency.Initialise(s, v + "FilterCutoffFrequency", NumberKey(0.01));
  k.VECThresholdToAddDataSpeed.Initialise(s, v + "ThresholdToAddData.Speed", NumberKey(0.1));
  k.VECThresholdToAdjustDeadband.Initialise(s, v + "ThresholdToAdjust.Deadband", NumberKey(0.001));
  k.VECThresholdToAdjustMinDataSamples.Initialise(s, v + "ThresholdToAdjust.MinDataSamples", NumberKey(30));
  k.VECThresholdToAdjustMinDistanceTravelled.Initialise(s, v + "ThresholdToAdjust.MinDistanceTravelled", NumberKey(3));
  k.VECThresholdToAdjustMaxVarianceUnderMast.Initialise(s, v + "ThresholdToAdjust.MaxVarianceUnderMast",
                                                        NumberKey(0.0001));
  k.VECThresholdToAdjustMaxVarianceTrailingEdge.Initialise(s, v + "ThresholdToAdjust.MaxVarianceTrailingEdge",
                                                           NumberKey(0.0001));
  k.VECAdjustForOuterErrorAdjustment.Initialise(s, v + "AdjustForOuterError.Adjustment", NumberKey(0.01));
  k.VECAdjustForOuterErrorThreshold.Initialise(s, v + "AdjustForOuterError.Threshold", NumberKey(0.02));
  const std::string f = "Machine.Paver.Controllers.SpeedFilter.";
  k.SpeedFilterMaxSpeed.Initialise(s, f + "MaxSpeed", NumberKey(6));
  k.SpeedFilterMinSpeed.Initialise(s, f + "MinSpeed", NumberKey(0.015));
  k.SpeedFilterCutoffFrequency.Initialise(s, f + "CutoffFrequency", NumberKey(0.1, 0.01, 100));
  k.SpeedFilterSamplingFrequency.Initialise(s, f + "SamplingFrequency", NumberKey(2));
}

}  // namespace

// Builds the attributes of a coordinate key, with the point as default text: (1.5, 0, -2) becomes
// "1.5,0,-2". Only when all three values are kNoValue does the key keep the plain default; if just
// one or two are, they are written out as numbers like any other.
store::CKeyAttributes CoordKeyAttributes(double x, double y, double z) {
  store::CKeyAttributes a = DefaultKeyAttributes();
  if (!(x == kNoValue && y == kNoValue && z == kNoValue)) {
    // With 15 significant digits a number needs at most 22 characters, sign and exponent included,
    // so three numbers, two commas and the terminator take 69 at most.
    char buffer[96];
    // Fifteen digits bring back any decimal of that length unchanged and keep 0.1 as "0.1", where
    // 17 digits would write 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.15lg,%.15lg,%.15lg", x, y, z);
    a.defaultstr = buffer;
  }
  return a;
}

// The names are added straight to the prefix, so it must end in a dot. reportingRateDefault should
// lie within 5 to 100, the range given to the key it becomes the default of.
void CAngleSensorHandlerKeys::Initialise(store::CAppSettings& store, const std::string& prefix,
                                         int reportingRateDefault) {
  RequiredReportingRate.Initialise(store, prefix + "RequiredReportingRate", NumberKey(reportingRateDefault, 5, 100));
  GrunoAntiAliasFilterCutoffFrequency.Initialise(store, prefix + "GrunoAntiAliasFilterCutoffFrequency",
                                                 NumberKey(0.96, 0.01, 655.34));
  GrunoAntiAliasFilterNumberPoles.Initialise(store, prefix + "GrunoAntiAliasFilterNumberPoles", NumberKey(2, 0, 4));
  UseDualAxisMode.Initialise(store, prefix + "UseDualAxisMode", Flag(true));
}

// One set of handles for the whole process, built on the first call, which C++ makes safe between
// threads; later changes to the handles have no lock. Because there is only one set, declaring the
// keys in a second store moves the handles over to it.
CPavingKeys& GetPavingKeys() {
  static CPavingKeys keys;
  return keys;
}

void DeclareCommonKeys(store::CAppSettings& s) {
  CPavingKeys& k = GetPavingKeys();
  k.MachineName.Initialise(s, "Machine.MachineName", DefaultKeyAttributes());
  // The range 0 to 1 covers the two machine types. DeclareKeys also uses this handle to tell
  // whether the store has been declared before, so it must remain part of every declaration.
  k.MachineType.Initialise(s, "Machine.MachineType", NumberKey(ePaver, 0, 1));
  k.CANPortBuffer.Initialise(s, "Display.CANPortBuffer", NumberKey(100000));
  k.PX765AutoStart.Initialise(s, "Display.PX765AutoStart", Flag(false));
  k.Brightness.Initialise(s, "Display.Brightness", NumberKey(15, 0, 15));
  k.TamsoRadioChannel.Initialise(s, "Display.Radio.TamsoRadioChannel", NumberKey(31, 31, 60));
  k.TamsoRadioNetworkID.Initialise(s, "Display.Radio.TamsoRadioNetworkID", NumberKey(1, 1, 255));
  k.QYXLogLevel.Initialise(s, "Display.Radio.QYXLogLevel", NumberKey(0));
  k.BeeperKeyOrSwitch.Initialise(s, "Display.Beeper.KeyOrSwitch", Flag(true));
  k.BeeperWarningMessages.Initialise(s, "Display.Beeper.WarningMessages", Flag(true));
  DeclareUnitsKeys(s, k);
  // The three defaults together give 0, 0, 128, a dark blue.
  k.StatusBarBackgroundRed.Initialise(s, "Display.StatusBar.StatusBarBackgroundRed", NumberKey(0));
  k.StatusBarBackgroundGreen.Initialise(s, "Display.StatusBar.StatusBarBackgroundGreen", NumberKey(0));
  k.StatusBarBackgroundBlue.Initialise(s, "Display.StatusBar.StatusBarBackgroundBlue", NumberKey(128));
  DeclarePlanViewKeys(s, k);
  DeclareApplicationKeys(s, k);
  DeclareDesignKeys(s, k);
  DeclareTextScreensKeys(s, k);
}

// Binds the kerb keys in an order that matters at the end: the controller step reads the machine
// model, so the model key must already be bound by then.
void DeclareKerbAndGutterKeys(store::CAppSettings& s) {
  CPavingKeys& k = GetPavingKeys();
  const std::string m = "Machine.CurbMachine.";
  k.KerbMachineModel.Initialise(s, m + "MachineModel", NumberKey(eBrenmarkSF5B, 0, 3));
  k.KerbMoldSide.Initialise(s, m + "MoldSide", Flag(true));
  k.KerbHasSideshift.Initialise(s, m + "HasSideshift", Flag(true));
  k.KerbCorrectGyroForMachineBodyTilt.Initialise(s, m + "CorrectGyroForMachineBodyTilt", Flag(true));
  k.KerbMaxMissingRadioPackets.Initialise(s, m + "MaxMissingRadioPackets", NumberKey(6));
  k.KerbAllowMachineStop.Initialise(s, m + "AllowMachineStop", Flag(false));
  k.KerbPositionCutoff.Initialise(s, m + "Filters.PositionCutoff", Nullable(NumberKey(2, 0.01, 100)));
  k.KerbPositioningStateXSlopeCutoff.Initialise(s, m + "Filters.PositioningStateXSlopeCutoff",
                                                Nullable(NumberKey(0.2, 0.01, 100)));
  k.KerbPositioningStatePitchCutoff.Initialise(s, m + "Filters.PositioningStatePitchCutoff",
                                               Nullable(NumberKey(0.2, 0.01, 100)));
  DeclareKerbDimensionKeys(s, k);
  DeclareKerbAngleSensorKeys(s, k);
  DeclareKerbPositioningKeys(s, k);
  DeclareProfileViewKeys(s, k);
  // The stored model is read once, here. A later change of the setting does not by itself alter
  // the Current sets; SelectKerbControllerKeys has to be called with the new model.
  DeclareKerbControllerKeys(s, k, k.KerbMachineModel.GetValue());
}

// Both machines' keys are declared whatever MachineType says, so switching the type needs no new
// declaration and the settings of the other machine are kept.
void DeclareMachineKeys(store::CAppSettings& s) {
  CPavingKeys& k = GetPavingKeys();
  DeclareKerbAndGutterKeys(s);
  DeclarePaverFilterKeys(s, k);
  DeclarePaverDimensionKeys(s, k);
  DeclareCrossSectionViewKeys(s, k);
  DeclarePaverBenchKeys(s, k);
  DeclarePaverAngleSensorKeys(s, k);
  DeclarePaverCANDiagnosticsKeys(s, k);
  DeclarePaverLightbarKeys(s, k);
  DeclarePaverControllersKeys(s, k);
}

void DeclareKeys(store::CAppSettings& s) {
  CPavingKeys& k = GetPavingKeys();
  WriteTraceIfEnabled(Info(), "Declare Keys");
  // Must be worked out before the declarations below, since they bind MachineType to this store
  // and the answer would then be true even the first time.
  const bool declaredBefore = k.MachineType.IsBound() && k.MachineType.GetStore() == &s;
  DeclareCommonKeys(s);
  DeclareMachineKeys(s);
  // Declaring again in the same store refreshes the keys but adds no hooks. The mould hook
  // captures the address of KerbCurrentMoldName; the handles live in a static object, so that
  // address stays good even when ReleasePavingKeys assigns new contents to it.
  if (!declaredBefore) {
    // The store also refuses a second callback of the same tag.
    s.AddPreCommitCallback(
        [&current = k.KerbCurrentMoldName](store::CChangeSet& changeSet) { OnMoldSelectionCommit(changeSet, current); },
        kMoldHookTag);
    s.AddPostCommitCallback(NotifyBenchSettingsChanged, kBenchHookTag);
  }
}

// The hooks go first, so that a commit arriving later does not run them on emptied handles. With
// MachineType unbound again, a following DeclareKeys treats the store as new and puts the hooks
// back.
void ReleasePavingKeys(store::CAppSettings& s) {
  s.RemovePreCommitCallback(kMoldHookTag);
  s.RemovePostCommitCallback(kBenchHookTag);
  GetPavingKeys() = CPavingKeys();
  GetMoldWorkingCopy() = CMold(std::string());
}

// Copies the chosen sets into the Current members, so readers need not know the model. An unknown
// model gets the generic slope set but keeps the steering sets selected before it. Both Brenmark
// models share one pair of steering sets.
void SelectKerbControllerKeys(int model) {
  CPavingKeys& k = GetPavingKeys();
  k.CurrentSlope = model == eVarnetV10 ? k.KerbSlopeVarnetV10 : k.KerbSlopeGeneric;
  switch (model) {
    case eBrenmarkSF5B:
    case eBrenmarkSF5C:
      k.CurrentFrontSteering = k.KerbFrontSteeringBrenmarkSF5B_C;
      k.CurrentRearSteering = k.KerbRearSteeringBrenmarkSF5B_C;
      break;
    case eQuillonQ36:
      k.CurrentFrontSteering = k.KerbFrontSteeringGeneric;
      k.CurrentRearSteering = k.KerbRearSteeringGeneric;
      break;
    case eVarnetV10:
      k.CurrentFrontSteering = k.KerbFrontSteeringVarnetV10;
      k.CurrentRearSteering = k.KerbRearSteeringVarnetV10;
      break;
    default: break;
  }
}

// Only slope and steering depend on the model and come from the Current members; the grade and
// valve sets are shared by all models. An unknown kind yields the front steering set, not an
// error. The reference points into the shared handles, so what it shows changes with the next
// selection.
const CControllerOutputKeys& GetKerbControllerKeys(int kind) {
  const CPavingKeys& k = GetPavingKeys();
  switch (kind) {
    case eRearSteeringController: return k.CurrentRearSteering;
    case eSlopeController: return k.CurrentSlope;
    case eFrontGradeController: return k.KerbFrontGrade;
    case eRearGradeController: return k.KerbRearGrade;
    case eDefaultValveController: return k.KerbDefaultValveSettings;
    default: return k.CurrentFrontSteering;
  }
}

// Resets the keys of both machine types, the machine name and type included, so the type goes back
// to ePaver. The keys of the mould working copy are removed outright, not reset.
void RestoreMachineDefaults(store::CAppSettings& s) {
  const std::string workingCopy = GetMoldWorkingCopy().GetKeyPath();
  if (HasKeysBelow(s, workingCopy)) RemoveKeysBelow(s, workingCopy);
  // Gathering the resets in one change set lets the commit hooks see them as a single change
  // instead of one for each key.
  store::CChangeSet changeSet;
  for (const store::CKeyIDBase& key : s.FindKeys("Machine.*")) key.SetToDefault(&changeSet);
  changeSet.Commit();
}

void ClearDailyCalibration() {
  // The handles are const, but writing through them changes the store and not the handles, so
  // const is enough here.
  const CPavingKeys& k = GetPavingKeys();
  store::CChangeSet changeSet;
  for (const store::CKeyID<C3DCoord>* key : {&k.KerbDailyMachineBodyPoint, &k.KerbDailyMachineFrontTargetStrikePoint,
                                             &k.KerbDailyMachineRearTargetStrikePointShifted, &k.KerbDailyMoldPoint1,
                                             &k.KerbDailyMoldPoint2, &k.KerbDailyMoldPoint3})
    key->SetValue(GetInvalidCoord(), &changeSet);
}

// Runs after each commit and calls the handler at most once per revision, even if all four watched
// bench keys changed in it.
void NotifyBenchSettingsChanged(LONG revision) {
  const CPavingKeys& k = GetPavingKeys();
  if (!k.PaverLeft3DBenchOffset.ChangedInRevision(revision) &&
      !k.PaverLeftBenchPointHeight.ChangedInRevision(revision) &&
      !k.PaverRight3DBenchOffset.ChangedInRevision(revision) &&
      !k.PaverRightBenchPointHeight.ChangedInRevision(revision))
    return;
  // The handler is copied under the lock and called after it is released. std::mutex is not
  // recursive, so a handler that called SetBenchSettingsChangedHandler under the lock would
  // deadlock. The price is that a handler replaced at this moment may still run once more.
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(g_benchHandlerLock);
    handler = g_benchHandler;
  }
  if (handler)
    handler();
  else
    WriteTraceIfEnabled(Info(), "Bench settings changed in revision %ld; nothing is told", static_cast<long>(revision));
}

// Replaces the previous handler; there is only one. An empty function switches notification off,
// and bench changes are then merely traced.
void SetBenchSettingsChangedHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(g_benchHandlerLock);
  g_benchHandler = std::move(handler);
}

// Types 7, 11, 12 and 18 belong to the kerb machine and 13, 14, 20 and 21 to the paver; other
// numbers, unknown ones included, count as available on both. The machine type is read on each
// call, so the answer follows the setting.
bool IsInfoLineTypeAvailable(int lineType) {
  const int machine = GetPavingKeys().MachineType.GetValue();
  switch (lineType) {
    case 7:
    case 11:
    case 12:
    case 18: return machine == eKerbAndGutterMachine;
    case 13:
    case 14:
    case 20:
    case 21: return machine == ePaver;
    default: return true;
  }
}

// Drops line types the current machine lacks, moves the rest up and fills the end with empty
// lines. On a paver, 3, 7, 13, 11 becomes 3, 13, empty, empty. Empty lines already between others
// stay where they are relative to the lines that remain.
void CompactInfoLineList(const CInfoLineList& list) {
  std::vector<int> lines;
  for (const auto& key : list) lines.push_back(key.GetValue());
  bool removed = false;
  for (size_t i = 0; i < lines.size();) {
    // The test for an empty line also guarantees an end: the fillers appended below are reached
    // later in this same loop and must not be removed in turn.
    if (lines[i] != eEmptyInfoLine && !IsInfoLineTypeAvailable(lines[i])) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      // One entry is added for each one erased, so the list keeps its length and lines[i] still
      // belongs to list[i] when the values are written back. The index stays put, because the next
      // line has just moved into this place.
      lines.push_back(eEmptyInfoLine);
      removed = true;
    } else {
      ++i;
    }
  }
  // Without a removal nothing is written, so calling this on a list that already fits causes no
  // change in the store.
  if (!removed) return;
  store::CChangeSet changeSet;
  for (size_t i = 0; i < list.size(); ++i) list[i].SetValue(lines[i], &changeSet);
}

}  // namespace kavren
