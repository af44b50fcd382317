/*
 * Checks the paving program's settings keys against a store: which keys exist, their defaults and
 * limits, their declaration order, and what the functions around them do to stored values. The
 * expected-key table drives the completeness check; smaller tables inside the tests hold the other
 * cases. Tests reach the store through Store() and the program-wide handles through Keys(). The
 * first fixture starts with the keys declared, while the second leaves DeclareKeys to the test, so
 * entries can be put in beforehand. A write with a null change set commits at once; writes
 * gathered in a change set commit together, which the revision and notice checks depend on.
 */
#include "Kavren/settings/PavingKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/TraceCapture.h"

namespace kavren {
namespace {

using testing::CPavingStoreTest;

// The numbers are compared directly with the type code the store reports for an entry, so they
// have to stay equal to the store's own codes. Bool, enum and unsigned char keys are listed as
// kInt too: MachineType and TamsoRadioChannel, for example, have typed handles but plain integer
// entries.
enum EKind { kInt = 1, kDouble = 2, kText = 3, kCoord = 4 };

// One expected key. The completeness test reads a row by its kind: numeric rows are judged by
// defaultValue, text and coordinate rows by defaultText, and the other default field of the row is
// ignored.
struct CKeyRow {
  const char* name;
  // An EKind value, kept as int and cast to DWORD when it is compared with the store's type code.
  int kind;
  // Used for kInt and kDouble rows only. kNoValue here means that the key starts without a value,
  // as Machine.Paver.Dimensions.ScreedWidth does; text and coordinate rows carry a 0 that nothing
  // reads.
  double defaultValue;
  // Lowest accepted value, itself included; kNoValue in min or max means that there is no limit on
  // that side. TamsoRadioChannel with 31 and 60 accepts 31 but not 30.
  double min;
  double max;
  // Whether kNoValue, or the null coordinate, may be stored as a value. In a key where this is
  // false, writing kNoValue ends in the default; in a nullable key the marker stays, even though
  // it is not a number between min and max.
  bool nullable;
  // The default as the store keeps it in text form, compared for text and coordinate rows. A
  // coordinate is written as three comma-separated numbers, so "0,0,0" reads back as C3DCoord{0,
  // 0, 0}.
  const char* defaultText;
};

// Every key of the paving program with its kind, default, limits and nullability, as the schema
// lists them (the daily calibration points are nullable, so that clearing them holds).
const CKeyRow kDeclaredKeys[] = {
    {"Machine.MachineName", kText, 0, kNoValue, kNoValue, false, ""},
    {"Machine.MachineType", kInt, 1, 0, 1, false, ""},
    {"Display.CANPortBuffer", kInt, 100000, kNoValue, kNoValue, false, ""},
    {"Display.PX765AutoStart", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Brightness", kInt, 15, 0, 15, false, ""},
    {"Display.Radio.TamsoRadioChannel", kInt, 31, 31, 60, false, ""},
    {"Display.Radio.TamsoRadioNetworkID", kInt, 1, 1, 255, false, ""},
    {"Display.Radio.QYXLogLevel", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Beeper.KeyOrSwitch", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.Beeper.WarningMessages", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.Units.Distance", kInt, 0, 0, 5, false, ""},
    {"Display.Units.DistanceImperialOffsetInches", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.Units.Speed", kInt, 0, 0, 1, false, ""},
    {"Display.Units.Grade", kInt, 0, 0, 5, false, ""},
    {"Display.Units.Crossfall", kInt, 1, 0, 5, false, ""},
    {"Display.Units.Station", kInt, 1, 0, 3, false, ""},
    {"Display.PlanView.EnableRotation", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.PlanView.EnableAutoPan", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.PlanView.AutoPanMargin", kDouble, 0.1, 0, 1, true, ""},
    {"Display.PlanView.DefaultZoom", kDouble, 15, 1, 100, true, ""},
    {"Display.PlanView.ZoomMargin", kDouble, 0.1, 0, 1, true, ""},
    {"Display.PlanView.ZoomExtentBottomRight", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Display.PlanView.ZoomExtentTopLeft", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Display.Application.LastSettingsSaveTime", kText, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.DebugLogging", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.EnableDeveloperMenu", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.IOManagerWatchdog", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.LanguageDLLName", kText, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.CPUUsageReporting", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.CPUUsageLogPeriod", kInt, 300, kNoValue, kNoValue, false, ""},
    {"Display.Application.CPUUsageFramePeriod", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Application.DeveloperAccessCode", kInt, 2718081, kNoValue, kNoValue, false, ""},
    {"Display.Design.LogDesignPoints", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.LastDesign", kText, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.CurrentDesign", kText, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.SelectLineMethod", kInt, 0, 0, 2, false, ""},
    {"Display.Design.SelectionCoord", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.SelectedNamedAlignment", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.VertOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.HorzOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.SlopeOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Display.Design.PitchOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Display.ProfileView.ReverseView", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.ProfileView.VerticalScale", kDouble, 2, 1, 10, true, ""},
    {"Display.ProfileView.AutoPanMargin", kDouble, 0.05, 0, 1, true, ""},
    {"Display.ProfileView.DefaultZoom", kDouble, 25, 1, 100, true, ""},
    {"Display.ProfileView.ZoomMargin", kDouble, 0.05, 0, 1, true, ""},
    {"Display.CrossSectionView.VerticalScale", kDouble, 2, 1, 10, true, ""},
    {"Display.CrossSectionView.AutoPanMargin", kDouble, 0.05, 0, 1, true, ""},
    {"Display.CrossSectionView.DefaultZoom", kDouble, 25, 1, 100, true, ""},
    {"Display.CrossSectionView.ZoomMargin", kDouble, 0.05, 0, 1, true, ""},
    {"Display.CrossSectionView.DisplayDesignPlaneApproximations", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.MachineModel", kInt, 0, 0, 3, false, ""},
    {"Machine.CurbMachine.MoldSide", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.HasSideshift", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.CorrectGyroForMachineBodyTilt", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.MaxMissingRadioPackets", kInt, 6, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.AllowMachineStop", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.CurrentMoldName", kText, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Filters.PositionCutoff", kDouble, 2, 0.01, 100, true, ""},
    {"Machine.CurbMachine.Filters.PositioningStateXSlopeCutoff", kDouble, 0.2, 0.01, 100, true, ""},
    {"Machine.CurbMachine.Filters.PositioningStatePitchCutoff", kDouble, 0.2, 0.01, 100, true, ""},
    {"Machine.CurbMachine.AngleSensors.MaxCalibrationVariance", kDouble, 0.00174, 0, 0.7853981633974483, true, ""},
    {"Machine.CurbMachine.AngleSensors.CalibrationTriggerSampleCount", kInt, 10, 1, 10000, false, ""},
    {"Machine.CurbMachine.AngleSensors.GrunoPitchNullPoint", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.AngleSensors.GrunoCrossSlopeNullPoint", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.AngleSensors.MountingOrientation", kInt, -1, -1, 4, false, ""},
    {"Machine.CurbMachine.AngleSensors.MountedUpsideDown", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.Enable", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.AngleMeasurementVariance", kDouble, 0.006168502750680848,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.AngularRateMeasurementVariance", kDouble,
     0.0001492625356954872, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.AngleProcessVariance", kDouble, 1.4743483117676692e-05,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.AngularRateProcessVariance", kDouble, 3.046174197867086e-06,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.XslopeKalmanFilter.BiasProcessVariance", kDouble, 2.7415567780803763e-11,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngleMeasurementVariance", kDouble, 17.54596337971441, kNoValue,
     kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngularRateMeasurementVariance", kDouble, 0.002741556778080377,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngleProcessVariance", kDouble, 0.00030461741978670857, kNoValue,
     kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngularRateProcessVariance", kDouble, 0.030461741978670857,
     kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.BiasProcessVariance", kDouble, 2.7415567780803776e-09, kNoValue,
     kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngleMeasurementVariance_Compass", kDouble,
     0.00030461741978670857, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.SpeedFilterCutoff", kDouble, 0.5, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.AngleFilterCutoff", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.DeweightPerCurvature", kDouble, 200, kNoValue, kNoValue, false,
     ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.SpeedFilterCutoffForTextItem", kDouble, 0.2, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.UseCompass", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.CompassSerialPort", kText, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.CompassOffsetAngle", kDouble, kNoValue, 0, 6.283185307179586,
     true, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.UseZWJPathAdjustment", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.TargetProjectionType", kInt, 1, 0, 2, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.MinSpeed", kDouble, 0.01, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.MaxDistance", kDouble, 0.5, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.SamplesToAverage", kDouble, 20, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.MaxElevationDeviation", kDouble, 0.125, kNoValue, kNoValue, false,
     ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.MaxSteeringDeviation", kDouble, 0.125, kNoValue, kNoValue, false,
     ""},
    {"Machine.CurbMachine.Positioning.YawKalmanFilter.MaxSlopeDeviation", kDouble, 2.284237255, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Dimensions.RearTargetStrikePointTolerance", kDouble, 0.01, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Dimensions.MeasureupQualityTolerance", kDouble, 0.005, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Dimensions.FrontElevationSensorOffsetDistance", kDouble, 3, 0, 20, true, ""},
    {"Machine.CurbMachine.Dimensions.Installation.Retrieved", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Dimensions.Installation.FrontMast.Bottom", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.FrontMast.Top", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.FrontMast.Target", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.RearMast.MinSideshift.Bottom", kCoord, 0, kNoValue, kNoValue, false,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.RearMast.MinSideshift.Top", kCoord, 0, kNoValue, kNoValue, false,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.RearMast.MinSideshift.Target", kCoord, 0, kNoValue, kNoValue, false,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.RearMast.MaxSideshift.Bottom", kCoord, 0, kNoValue, kNoValue, false,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.RearMast.MaxSideshift.Top", kCoord, 0, kNoValue, kNoValue, false,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Installation.BodyPoint", kCoord, 0, kNoValue, kNoValue, false, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Machine.BodyPoint", kCoord, 0, kNoValue, kNoValue, true, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Machine.FrontTargetStrikePoint", kCoord, 0, kNoValue, kNoValue, true,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Machine.RearTargetStrikePoint_Shifted", kCoord, 0, kNoValue, kNoValue, true,
     "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Mold.Point1", kCoord, 0, kNoValue, kNoValue, true, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Mold.Point2", kCoord, 0, kNoValue, kNoValue, true, "0,0,0"},
    {"Machine.CurbMachine.Dimensions.Daily.Mold.Point3", kCoord, 0, kNoValue, kNoValue, true, "0,0,0"},
    {"Machine.CurbMachine.Controllers.All.MinimumDriveExtend", kInt, 128, 128, 192, false, ""},
    {"Machine.CurbMachine.Controllers.All.DynamicRangeExtend", kInt, 63, 0, 127, false, ""},
    {"Machine.CurbMachine.Controllers.All.MinimumDriveRetract", kInt, 128, 63, 128, false, ""},
    {"Machine.CurbMachine.Controllers.All.DynamicRangeRetract", kInt, 64, 0, 127, false, ""},
    {"Machine.CurbMachine.Controllers.All.OffStringLineDrive", kInt, 230, 200, 250, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.CurvatureGain", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Filters.KV855XSlopeCutoff", kDouble, 0.2, 0.01, 100, true, ""},
    {"Machine.Paver.Filters.DisplayPositionFilterLength", kInt, 10, 1, 10000, false, ""},
    {"Machine.Paver.Lightbars.LightbarType", kInt, 0, 0, 1, false, ""},
    {"Machine.Paver.Lightbars.CommPort", kInt, 2, 0, 10, false, ""},
    {"Machine.Paver.Lightbars.LeftInverted", kInt, 0, 0, 1, false, ""},
    {"Machine.Paver.Lightbars.RightInverted", kInt, 0, 0, 1, false, ""},
    {"Machine.Paver.Lightbars.CentreInverted", kInt, 0, 0, 1, false, ""},
    {"Machine.Paver.Lightbars.Intensity", kInt, 15, 0, 15, false, ""},
    {"Machine.Paver.Lightbars.VerticalThreshold", kDouble, 0.01, 0, 12.5, false, ""},
    {"Machine.Paver.Lightbars.HorizontalThreshold", kDouble, 0.05, 0, 25, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.On", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.Offset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.OffsetLimitUpper", kDouble, 0.2, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.OffsetLimitLower", kDouble, -0.03, kNoValue, kNoValue, false,
     ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.FilterCutoffFrequency", kDouble, 0.01, kNoValue, kNoValue,
     false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAddData.Speed", kDouble, 0.1, kNoValue, kNoValue,
     false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAdjust.Deadband", kDouble, 0.001, kNoValue, kNoValue,
     false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAdjust.MinDataSamples", kInt, 30, kNoValue, kNoValue,
     false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAdjust.MinDistanceTravelled", kDouble, 3, kNoValue,
     kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAdjust.MaxVarianceUnderMast", kDouble, 0.0001,
     kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.ThresholdToAdjust.MaxVarianceTrailingEdge", kDouble, 0.0001,
     kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.AdjustForOuterError.Adjustment", kDouble, 0.01, kNoValue,
     kNoValue, false, ""},
    {"Machine.Paver.Controllers.VirtualElevationControl.AdjustForOuterError.Threshold", kDouble, 0.02, kNoValue,
     kNoValue, false, ""},
    {"Machine.Paver.Controllers.SpeedFilter.MaxSpeed", kDouble, 6, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.SpeedFilter.MinSpeed", kDouble, 0.015, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controllers.SpeedFilter.CutoffFrequency", kDouble, 0.1, 0.01, 100, false, ""},
    {"Machine.Paver.Controllers.SpeedFilter.SamplingFrequency", kInt, 2, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.BenchSettings.LeftBenchPointHeight", kDouble, kNoValue, -2000, 10000, true, ""},
    {"Machine.Paver.BenchSettings.RightBenchPointHeight", kDouble, kNoValue, -2000, 10000, true, ""},
    {"Machine.Paver.BenchSettings.Left3DBenchOffset", kDouble, kNoValue, kNoValue, kNoValue, true, ""},
    {"Machine.Paver.BenchSettings.Right3DBenchOffset", kDouble, kNoValue, kNoValue, kNoValue, true, ""},
    {"Machine.Paver.BenchSettings.ThresholdVariance", kDouble, 2.5e-05, 0, 0.010000000000000002, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.MaxVariance", kDouble, 0.00174, 0, 0.7853981633974483, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.TriggerSampleCount", kInt, 10, 1, 10000, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.Left.PitchOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.Left.SlopeOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.Right.PitchOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.Calibration.Right.SlopeOffset", kDouble, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.Mounting.Left.Orientation", kInt, 0, 0, 4, false, ""},
    {"Machine.Paver.AngleSensors.Mounting.Left.UpsideDown", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.Mounting.Right.Orientation", kInt, 0, 0, 4, false, ""},
    {"Machine.Paver.AngleSensors.Mounting.Right.UpsideDown", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.CANDiagnostics.OutputDebugPositions", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.CANDiagnostics.OutputScreedModelData", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.CANDiagnostics.OutputVECData", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Dimensions.MastType", kInt, 2, 1, 3, false, ""},
    {"Machine.Paver.Dimensions.MastPosition", kInt, 1, 1, 3, false, ""},
    {"Machine.Paver.Dimensions.MastPositionLeft", kInt, 1, 1, 2, false, ""},
    {"Machine.Paver.Dimensions.MastPositionRight", kInt, 1, 1, 2, false, ""},
    {"Machine.Paver.Dimensions.MastSelected", kInt, 1, 1, 3, false, ""},
    {"Machine.Paver.Dimensions.ScreedWidth", kDouble, kNoValue, 0, 500, true, ""},
    {"Machine.Paver.Dimensions.DistanceBetweenOuterEdgesOfTowArms", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.DistanceFromTowPointToSteeringPoint", kDouble, 2, 0, 100, false, ""},
    {"Machine.Paver.Dimensions.DistanceFromScreedTipToTowPoint", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.DesignPlaneCreationPointInwardsDistance", kDouble, 0.2, -10, 10, false, ""},
    {"Machine.Paver.Dimensions.MastOffsetConstants.MastTopToMeasureUpTool", kDouble, 0.012, kNoValue, kNoValue, false,
     ""},
    {"Machine.Paver.Dimensions.MastOffsetConstants.MastTopToLurdoCentre", kDouble, 0.16397, kNoValue, kNoValue, false,
     ""},
    {"Machine.Paver.Dimensions.MastHeightMeasureTo", kInt, 1, 1, 3, false, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastExtension", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastHeightFromGroundWithZeroExtension", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.HeightOfStartingBlock", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastCentreInToOuterEdgeOfTowArm", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastCentreInFromSidePlate", kDouble, kNoValue, -100, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastCentreBackToScreedTrailingEdge", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastLeanInAtMeasureUp", kDouble, 0, -0.7853981633974483, 0.7853981633974483,
     true, ""},
    {"Machine.Paver.Dimensions.LeftMast.MastLeanBackAtMeasureUp", kDouble, 0, -0.7853981633974483, 0.7853981633974483,
     true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastExtension", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastHeightFromGroundWithZeroExtension", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.HeightOfStartingBlock", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastCentreInToOuterEdgeOfTowArm", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastCentreInFromSidePlate", kDouble, kNoValue, -100, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastCentreBackToScreedTrailingEdge", kDouble, kNoValue, 0, 100, true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastLeanInAtMeasureUp", kDouble, 0, -0.7853981633974483, 0.7853981633974483,
     true, ""},
    {"Machine.Paver.Dimensions.RightMast.MastLeanBackAtMeasureUp", kDouble, 0, -0.7853981633974483, 0.7853981633974483,
     true, ""},
    {"Machine.Paver.Dimensions.OrientationBuffer.MinPositions", kInt, 2, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Dimensions.OrientationBuffer.MaxPositions", kInt, 5, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Dimensions.OrientationBuffer.MinPositionSeparationMetres", kDouble, 0.2, kNoValue, kNoValue, false,
     ""},
    {"Machine.Paver.Controller.MachineControlInterface", kInt, 1, 1, 3, false, ""},
    {"Machine.Paver.Controller.OutputTestGradeDeviation", kDouble, 0.5, 0.001, 1, true, ""},
    {"Machine.Paver.Controller.OutputTestSlopePercent", kDouble, 40, 0, 100, true, ""},
    {"Display.StatusBar.StatusBarBackgroundRed", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.StatusBar.StatusBarBackgroundGreen", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Display.StatusBar.StatusBarBackgroundBlue", kInt, 128, kNoValue, kNoValue, false, ""},
    {"Display.Application.MajorVersion", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Display.Application.MinorVersion", kInt, 10, kNoValue, kNoValue, false, ""},
    {"Display.TextScreens.PlanView.Line1", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.PlanView.Line2", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.PlanView.Line3", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.PlanView.Line4", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.PlanView.Line5", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.CrossSectionView.Line1", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.CrossSectionView.Line2", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.CrossSectionView.Line3", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.CrossSectionView.Line4", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.CrossSectionView.Line5", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.ProfileView.Line1", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.ProfileView.Line2", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.ProfileView.Line3", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.ProfileView.Line4", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.ProfileView.Line5", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line1", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line2", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line3", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line4", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line5", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line6", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line7", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line8", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line9", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView1.Line10", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line1", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line2", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line3", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line4", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line5", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line6", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line7", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line8", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line9", kInt, 0, 0, 21, false, ""},
    {"Display.TextScreens.TextView2.Line10", kInt, 0, 0, 21, false, ""},
    {"Machine.CurbMachine.AngleSensors.RequiredReportingRate", kInt, 100, 5, 100, false, ""},
    {"Machine.CurbMachine.AngleSensors.GrunoAntiAliasFilterCutoffFrequency", kDouble, 0.96, 0.01, 655.34, false, ""},
    {"Machine.CurbMachine.AngleSensors.GrunoAntiAliasFilterNumberPoles", kInt, 2, 0, 4, false, ""},
    {"Machine.CurbMachine.AngleSensors.UseDualAxisMode", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.AngleSensors.RequiredReportingRate", kInt, 50, 5, 100, false, ""},
    {"Machine.Paver.AngleSensors.GrunoAntiAliasFilterCutoffFrequency", kDouble, 0.96, 0.01, 655.34, false, ""},
    {"Machine.Paver.AngleSensors.GrunoAntiAliasFilterNumberPoles", kInt, 2, 0, 4, false, ""},
    {"Machine.Paver.AngleSensors.UseDualAxisMode", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.Generic.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.Generic.InvertOutput", kInt, 1, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.Generic.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.Generic.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.Generic.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.Slope.VarnetV10.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.VarnetV10.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.VarnetV10.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.VarnetV10.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.Slope.VarnetV10.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.FrontGrade.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.FrontGrade.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontGrade.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontGrade.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontGrade.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.RearGrade.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.RearGrade.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearGrade.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearGrade.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearGrade.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Temp.CurbMachine.DefaultValveSettings.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Temp.CurbMachine.DefaultValveSettings.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Temp.CurbMachine.DefaultValveSettings.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Temp.CurbMachine.DefaultValveSettings.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Temp.CurbMachine.DefaultValveSettings.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.Generic.ControlPointOffset", kDouble, 0, kNoValue, kNoValue, false,
     ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.Generic.ControlPointOffset", kDouble, 1.5, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.VarnetV10ControlPointOffset", kDouble, 1.0, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10NullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10InvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10MaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10MinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10Gain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.VarnetV10ControlPointOffset", kDouble, 1.0, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CNullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CInvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CMaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CMinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CGain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.RearSteering.BrenmarkSF5B_CControlPointOffset", kDouble, 0, kNoValue, kNoValue,
     false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CNullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CInvertOutput", kInt, 0, kNoValue, kNoValue, false,
     ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CMaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CMinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CGain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.CurbMachine.Controllers.FrontSteering.BrenmarkSF5B_CControlPointOffset", kDouble, 1.0, kNoValue, kNoValue,
     false, ""},
    {"Machine.Paver.Controller.SlopeNullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.Paver.Controller.SlopeInvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.SlopeMaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.SlopeMinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.SlopeGain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.Paver.Controller.LeftElevationNullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.Paver.Controller.LeftElevationInvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.LeftElevationMaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.LeftElevationMinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.LeftElevationGain", kDouble, 0.5, 0, 1, true, ""},
    {"Machine.Paver.Controller.RightElevationNullPoint", kInt, 0, -50, 50, false, ""},
    {"Machine.Paver.Controller.RightElevationInvertOutput", kInt, 0, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.RightElevationMaxDrive", kInt, 200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.RightElevationMinDrive", kInt, -200, kNoValue, kNoValue, false, ""},
    {"Machine.Paver.Controller.RightElevationGain", kDouble, 0.5, 0, 1, true, ""},
    {"Temp.Machine.CurbMachine.Molds.Point1", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Temp.Machine.CurbMachine.Molds.Point2", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Temp.Machine.CurbMachine.Molds.Point3", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Temp.Machine.CurbMachine.Molds.MoldExit", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Temp.Machine.CurbMachine.Molds.BackPoint", kCoord, 0, kNoValue, kNoValue, false, ""},
    {"Temp.Machine.CurbMachine.Molds.IsWetDryMold", kInt, 0, kNoValue, kNoValue, false, ""},
};

// Each name or pattern finds keys, all declared after those of the one before it.
template <size_t N>
void ExpectDeclaredInOrder(store::CAppSettings& store, const char* (&order)[N]) {
  // One below the lowest valid index, so the first name passes the strict comparison even when its
  // key is entry 0.
  LONG previous = -1;
  for (const char* name : order) {
    // A name without a star has to match a key in full, while a star takes in a whole group. The
    // assertion below is needed before front() and back(), which are undefined on an empty vector;
    // being fatal inside a void helper, it leaves this helper only and the calling test goes on.
    const auto found = store.FindKeys(name);
    ASSERT_FALSE(found.empty()) << name;
    // Entry indexes stand for declaration order, since a new key gets a later index. The first key
    // of this group has to come after the last key of the group before, so two groups whose keys
    // are interleaved fail here. Keys that lie between two listed names need not be listed.
    EXPECT_GT(found.front().GetIndex(), previous) << name;
    // The last match, not the first, is carried forward. With
    // "Machine.CurbMachine.Dimensions.Daily.*" as one step, the next name must follow the last of
    // the six daily points, not merely the first of them.
    previous = found.back().GetIndex();
  }
}

// Starts each test with the keys declared by the base fixture's set-up; the tests that need an
// undeclared store use the other fixture further down.
class PavingKeysTest : public CPavingStoreTest {};

// Compares in both directions: the loop proves that each row exists with the right attributes, and
// the set comparison at the end proves that the store holds no key without a row. A new key
// therefore fails this test until the table has its row.
TEST_F(PavingKeysTest, DeclaresExactlyTheSchemaKeysWithTheirAttributes) {
  std::set<std::string> expected;
  for (const CKeyRow& row : kDeclaredKeys) {
    SCOPED_TRACE(row.name);
    expected.insert(row.name);
    // A negative index means that the store has no entry of that name. The assertion ends the
    // whole test at the first missing key, because a handle built on such an index would have no
    // entry to report on; the trace names the row.
    const LONG index = Store().FindEntry(row.name, 0);
    ASSERT_GE(index, 0);
    // An untyped handle made from the index lets one loop look at integer, double, text and
    // coordinate entries alike. The typed handles of CPavingKeys would need a separate check for
    // each value type.
    const store::CKeyIDBase key(index, &Store());
    // Qualifying the call with the class name picks the base class's GetType without virtual
    // dispatch, so the code comes from the entry and not from a typed handle's view of it.
    EXPECT_EQ(static_cast<DWORD>(row.kind), key.CKeyIDBase::GetType());
    const store::CKeyAttributes a = key.GetAttributes();
    EXPECT_EQ(row.nullable, a.nullable);
    // Equality within a few units in the last place, which absorbs the rounding of limits written
    // out in decimal, such as 0.7853981633974483. Rows without limits hold kNoValue here and
    // compare in the same way.
    EXPECT_DOUBLE_EQ(row.min, a.min);
    EXPECT_DOUBLE_EQ(row.max, a.max);
    // The table has no column for warning limits because no key of the program has any. A key
    // declared with one would fail here and would need a new column.
    EXPECT_EQ(kNoValue, a.minwarning);
    EXPECT_EQ(kNoValue, a.maxwarning);
    // The kind decides which default is meaningful: an integer row such as Brightness is checked
    // as 15 against defaultnum, while a coordinate row is checked as "0,0,0" against defaultstr.
    if (row.kind == kInt || row.kind == kDouble)
      EXPECT_DOUBLE_EQ(row.defaultValue, a.defaultnum);
    else
      EXPECT_EQ(row.defaultText, a.defaultstr);
  }
  // The names that are really in the store. Being a set, it folds repeated names together, so two
  // entries with the same name would not show here; the entry count in the test that declares
  // twice covers repetition.
  std::set<std::string> declared;
  for (const store::CKeyIDBase& key : Store().FindKeys("*")) declared.insert(key.GetName());
  // The build information is the one key whose default depends on the build.
  EXPECT_EQ(1u, declared.erase("Display.Application.BuildInfo"));
  // Equality of the sets, not inclusion, so a key left over in the store fails just as a missing
  // one does. The build information has to be erased first because it has no row; that erase
  // returning 1 also proves that the key was declared.
  EXPECT_EQ(expected, declared);
}

// The pattern has to match the whole text, so nothing may come before the version or after the
// year. Its fixed "1.10" agrees with the defaults 1 and 10 of the MajorVersion and MinorVersion
// rows, and all three have to change together. Exactly one space is accepted between month and
// day, so a day padded with a second blank would not match.
TEST_F(PavingKeysTest, BuildInfoIsVersionBuildAndDate) {
  // CPavingKeys has no handle for this key, so the test binds a local one by name. Find only looks
  // the entry up and reports whether it exists; it is not a declaration and supplies no
  // attributes.
  store::CKeyID<std::string> info;
  ASSERT_TRUE(info.Find(Store(), "Display.Application.BuildInfo"));
  EXPECT_THAT(info.GetValue(), ::testing::MatchesRegex("1\\.10-[0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9]{4}"));
}

// Reads defaults through the program-wide typed handles, which the table test does not touch. It
// would catch a handle bound to the wrong entry or converting its value wrongly, even if the entry
// itself is declared correctly.
TEST_F(PavingKeysTest, FreshStoreDefaults) {
  EXPECT_EQ(15, Keys().Brightness.GetValue());
  EXPECT_EQ(128, Keys().StatusBarBackgroundBlue.GetValue());
  for (const CInfoLineList& list : Keys().InfoLines)
    for (const auto& line : list) EXPECT_EQ(eEmptyInfoLine, line.Get());
  // A nullable key can start at kNoValue although it has limits, here 0 to 6.283185307179586. Code
  // that uses the angle has to test for the marker before calculating with it.
  EXPECT_EQ(kNoValue, Keys().YawCompassOffsetAngle.GetValue());
  EXPECT_EQ(eOrientationAutomatic, Keys().KerbMountingOrientation.Get());
  // The daily points start at the origin, not at the null coordinate, although they are nullable.
  // Only ClearDailyCalibration gives them the null coordinate, so a fresh store and a cleared
  // calibration are two different states.
  EXPECT_EQ((C3DCoord{0, 0, 0}), Keys().KerbDailyMoldPoint1.GetValue());
  EXPECT_EQ(kNoValue, Keys().PaverScreedWidth.GetValue());
  // The table already checks the full number; this reading only has to show that the handle
  // belongs to the right entry. The rounded 6.1685e-3 lies about 3e-9 from the stored default,
  // well inside the tolerance of 1e-7.
  EXPECT_NEAR(6.1685e-3, Keys().XslopeAngleMeasurementVariance.GetValue(), 1e-7);
  EXPECT_NEAR(17.546, Keys().YawAngleMeasurementVariance.GetValue(), 1e-3);
}

// Shows that a value outside the limits is not clamped to the nearest limit: a gain of 1.5 becomes
// the default 0.5, not 1. The second half checks that the limits themselves belong to the allowed
// range and that nullable keys accept kNoValue.
TEST_F(PavingKeysTest, ValuesOutsideTheLimitsFallBackToTheDefault) {
  // Write and check are stored as functions because the handles have different value types, which
  // one plain value column could not hold. Each case uses a key of its own, so the cases do not
  // influence one another.
  const struct {
    const char* what;
    std::function<void()> write;
    // Compares with the default of the declaration. The variance case sits just over its edge: the
    // limit is 0.1 * 0.1, stored as 0.010000000000000002, and 0.0101 exceeds it, so 2.5e-5 has to
    // be read back.
    std::function<bool()> holdsDefault;
  } kCases[] = {
      {"radio channel below its minimum", [&] { Keys().TamsoRadioChannel.Set(30, nullptr); },
       [&] { return Keys().TamsoRadioChannel.Get() == 31; }},
      {"gain above 1", [&] { Keys().PaverSlope.Gain.SetValue(1.5, nullptr); },
       [&] { return Keys().PaverSlope.Gain.GetValue() == 0.5; }},
      {"null point beyond 50", [&] { Keys().KerbFrontGrade.NullPoint.SetValue(51, nullptr); },
       [&] { return Keys().KerbFrontGrade.NullPoint.GetValue() == 0; }},
      {"grade deviation below 0.001", [&] { Keys().PaverOutputTestGradeDeviation.SetValue(0.0005, nullptr); },
       [&] { return Keys().PaverOutputTestGradeDeviation.GetValue() == 0.5; }},
      {"threshold variance above 0.1 squared", [&] { Keys().PaverBenchThresholdVariance.SetValue(0.0101, nullptr); },
       [&] { return Keys().PaverBenchThresholdVariance.GetValue() == 2.5e-5; }},
  };
  for (const auto& c : kCases) {
    // The null change set makes the write a commit of its own, so the check on the next line
    // already reads the result.
    c.write();
    EXPECT_TRUE(c.holdsDefault()) << c.what;
  }
  // Inside the limits, the ends and the no-value marker of nullable keys are kept.
  Keys().PaverSlope.Gain.SetValue(kNoValue, nullptr);
  // Gain is limited to 0 to 1, but it is nullable, so the marker is kept and not replaced by 0.5.
  // The limits apply to real values only.
  EXPECT_EQ(kNoValue, Keys().PaverSlope.Gain.GetValue());
  Keys().PaverSlope.Gain.SetValue(1, nullptr);
  // The upper limit is inclusive: 1 stays 1.
  EXPECT_EQ(1, Keys().PaverSlope.Gain.GetValue());
  Keys().KerbFrontGrade.NullPoint.SetValue(-50, nullptr);
  // The lower limit is inclusive as well: -50 stays, whereas 51 on the same key fell back to 0 in
  // the cases above.
  EXPECT_EQ(-50, Keys().KerbFrontGrade.NullPoint.GetValue());
  Keys().PaverLeftMast.MastLeanInAtMeasureUp.SetValue(kNoValue, nullptr);
  // Repeats the marker check on a key whose default is 0 and whose limits lie on both sides of
  // zero, so the result cannot be mistaken for the default.
  EXPECT_EQ(kNoValue, Keys().PaverLeftMast.MastLeanInAtMeasureUp.GetValue());
  Keys().KerbFrontSteeringGeneric.ControlPointOffset.SetValue(-1e6, nullptr);
  // ControlPointOffset is declared without limits, so even an absurd distance is stored as given.
  // Code that uses the offset cannot count on the store to keep it in a sensible range.
  EXPECT_EQ(-1e6, Keys().KerbFrontSteeringGeneric.ControlPointOffset.GetValue());
}

// No value for a key that must have one falls back to its default, and the fallback is logged
// with the key's name.
TEST_F(PavingKeysTest, NoValueForAKeyThatMustHaveOneIsTheDefaultAndIsLogged) {
  // Has to exist before the writes, because the fallback is logged while a write is handled and
  // only lines traced during the capture's life can be counted.
  CTraceCapture trace;
  // This key is not nullable, so the marker counts as an invalid value. The next line expects
  // 2.5e-05, the default, and not kNoValue.
  Keys().PaverBenchThresholdVariance.SetValue(kNoValue, nullptr);
  EXPECT_EQ(2.5e-05, Keys().PaverBenchThresholdVariance.GetValue());
  // A second way to the same fallback, this time by range: 0.0005 is below the minimum of 0.001.
  // The key is nullable, which does not help a real number that is out of range.
  Keys().PaverOutputTestGradeDeviation.SetValue(0.0005, nullptr);
  // Exactly one line is expected although the key was both written and read, so the fallback is
  // logged for the write and reading the key afterwards does not log it again.
  EXPECT_EQ(
      1u, trace.Count("AppSettings - Setting to default value for key Machine.Paver.BenchSettings.ThresholdVariance"));
  EXPECT_EQ(
      1u,
      trace.Count("AppSettings - Setting to default value for key Machine.Paver.Controller.OutputTestGradeDeviation"));
}

// Which line types each machine type may show: 7, 11, 12 and 18 the kerb-and-gutter machine's,
// 13, 14, 20 and 21 the paver's, every other type (above 21 too) both.
TEST_F(PavingKeysTest, LineTypesByMachineType) {
  for (int machine : {0, 1}) {
    // IsInfoLineTypeAvailable takes no machine argument but looks at the stored machine type, so
    // the type has to be committed before the inner loop asks.
    Keys().MachineType.Set(static_cast<EMachineType>(machine), nullptr);
    // Runs two past the last line type, 21, so that 22 and 23 show what happens to numbers without
    // a restriction: they count as available on both machines.
    for (int type = 0; type <= 23; ++type) {
      const bool kerbOnly = type == 7 || type == 11 || type == 12 || type == 18;
      const bool paverOnly = type == 13 || type == 14 || type == 20 || type == 21;
      // Read from left to right: type 7 gives true for machine 0 and false for machine 1, type 13
      // gives the reverse, and type 3 is in neither group and gives true for both.
      const bool expected = kerbOnly ? machine == 0 : paverOnly ? machine == 1 : true;
      EXPECT_EQ(expected, IsInfoLineTypeAvailable(type)) << "machine " << machine << " type " << type;
    }
  }
}

// The 35 line keys, list by list in line order, each 0 to 21 with default 0.
TEST_F(PavingKeysTest, TheLineKeysAreDeclaredListByList) {
  // The screen name is the part of the key between "Display.TextScreens." and ".Line", and the
  // number is how many lines that screen has: 5 + 5 + 5 + 10 + 10 = 35.
  const std::pair<const char*, int> lists[] = {
      {"PlanView", 5}, {"CrossSectionView", 5}, {"ProfileView", 5}, {"TextView1", 10}, {"TextView2", 10}};
  // Carried across the screens and not reset for each one, so the check also covers the order of
  // the lists themselves: CrossSectionView.Line1 has to follow PlanView.Line5.
  LONG previous = -1;
  for (const auto& [screen, count] : lists) {
    for (int line = 1; line <= count; ++line) {
      const std::string name = std::string("Display.TextScreens.") + screen + ".Line" + std::to_string(line);
      const auto found = Store().FindKeys(name);
      // Exactly one match also shows that a lookup compares the complete name: TextView1.Line1
      // must not bring in TextView1.Line10.
      ASSERT_EQ(1u, found.size()) << name;
      EXPECT_GT(found[0].GetIndex(), previous) << name;
      previous = found[0].GetIndex();
      const store::CKeyAttributes a = found[0].GetAttributes();
      EXPECT_EQ(0, a.defaultnum) << name;
      EXPECT_EQ(0, a.min) << name;
      // The same number as eLastInfoLineType. Adding a line type raises the limit of all 35 keys,
      // so this value and their rows in the table have to follow.
      EXPECT_EQ(21, a.max) << name;
    }
  }
  // The loop above only proves that the expected lines exist. These two lookups prove that a short
  // list stops at 5 and a long one at 10.
  EXPECT_TRUE(Store().FindKeys("Display.TextScreens.PlanView.Line6").empty());
  EXPECT_TRUE(Store().FindKeys("Display.TextScreens.TextView1.Line11").empty());
}

// The common keys open the declaration, in their order, before the units and status bar groups,
// and the declaration says so in the log.
TEST_F(PavingKeysTest, TheCommonKeysComeFirst) {
  // A selection, not the complete sequence: only the ten common keys are listed one by one, and
  // the later groups are represented by some of their keys. The last two entries also fix that the
  // line lists come before the first kerb-and-gutter key.
  const char* order[] = {"Machine.MachineName",
                         "Machine.MachineType",
                         "Display.CANPortBuffer",
                         "Display.PX765AutoStart",
                         "Display.Brightness",
                         "Display.Radio.TamsoRadioChannel",
                         "Display.Radio.TamsoRadioNetworkID",
                         "Display.Radio.QYXLogLevel",
                         "Display.Beeper.KeyOrSwitch",
                         "Display.Beeper.WarningMessages",
                         "Display.Units.Distance",
                         "Display.StatusBar.StatusBarBackgroundRed",
                         "Display.StatusBar.StatusBarBackgroundGreen",
                         "Display.StatusBar.StatusBarBackgroundBlue",
                         "Display.TextScreens.PlanView.Line1",
                         "Machine.CurbMachine.MachineModel"};
  ExpectDeclaredInOrder(Store(), order);
  // Started after the fixture has already declared the keys, so the count below concerns only the
  // call that follows. One line is expected for a complete DeclareKeys, not one for each group it
  // calls.
  CTraceCapture trace;
  DeclareKeys(Store());
  EXPECT_EQ(1u, trace.Count("Declare Keys"));
}

// Restoring the defaults gives coordinate keys the coordinate of their default text and leaves
// the stored moulds' own keys.
TEST_F(PavingKeysTest, RestoreMachineDefaultsResetsCoordinatesAndKeepsTheMoulds) {
  // A stored mould, whose keys lie under "Machine.CurbMachine.Molds." followed by its name. The
  // working copy lies under "Temp.Machine.CurbMachine.Molds" and is the only one of the two that
  // restoring the defaults removes.
  CMold mould("Kept");
  mould.Initialise(Store());
  mould.Point1.SetValue(C3DCoord{1, 2, 3}, nullptr);
  Keys().KerbInstallationBodyPoint.SetValue(C3DCoord{4, 5, 6}, nullptr);
  // Works on whatever matches "Machine.*" in the store, so it reaches the mould's keys as well,
  // although CPavingKeys has no handles for them.
  RestoreMachineDefaults(Store());
  EXPECT_EQ((C3DCoord{0, 0, 0}), Keys().KerbInstallationBodyPoint.GetValue());
  // The entry has to survive, and the next check shows that its value does not: {1, 2, 3} is gone
  // and the point is back at the null coordinate. Keeping a stored mould here means keeping its
  // keys, not its measurements.
  EXPECT_EQ(1u, Store().FindKeys("Machine.CurbMachine.Molds.Kept.Point1").size());
  EXPECT_EQ(GetInvalidCoord(), mould.Point1.GetValue()) << "the mould's point is a Machine key: its default";
}

// The kerb-and-gutter keys in their declaration order: the top-level keys and filters, the
// dimensions with the moulds and the grade and valve sets, the angle sensors, the two filters of
// positioning, then the slope and steering sets.
TEST_F(PavingKeysTest, TheKerbGroupsAreDeclaredInOrder) {
  // The order does not follow the names: FrontElevationSensorOffsetDistance is a Dimensions key,
  // yet it comes after the mould working copy, and the valve settings under "Temp." stand between
  // Machine keys. A starred entry requires its whole group to lie between its neighbours, so
  // moving a single key out of such a group can break the test.
  const char* order[] = {"Machine.CurbMachine.MachineModel",
                         "Machine.CurbMachine.MoldSide",
                         "Machine.CurbMachine.AllowMachineStop",
                         "Machine.CurbMachine.Filters.PositioningStatePitchCutoff",
                         "Machine.CurbMachine.Dimensions.RearTargetStrikePointTolerance",
                         "Machine.CurbMachine.Dimensions.MeasureupQualityTolerance",
                         "Machine.CurbMachine.Dimensions.Installation.Retrieved",
                         "Machine.CurbMachine.Dimensions.Daily.*",
                         "Machine.CurbMachine.CurrentMoldName",
                         "Temp.Machine.CurbMachine.Molds.*",
                         "Machine.CurbMachine.Dimensions.FrontElevationSensorOffsetDistance",
                         "Temp.CurbMachine.DefaultValveSettings.*",
                         "Machine.CurbMachine.Controllers.FrontGrade.*",
                         "Machine.CurbMachine.Controllers.RearGrade.*",
                         "Machine.CurbMachine.Controllers.All.*",
                         "Machine.CurbMachine.AngleSensors.MaxCalibrationVariance",
                         "Machine.CurbMachine.AngleSensors.CalibrationTriggerSampleCount",
                         "Machine.CurbMachine.AngleSensors.RequiredReportingRate",
                         "Machine.CurbMachine.AngleSensors.MountingOrientation",
                         "Machine.CurbMachine.AngleSensors.MountedUpsideDown",
                         "Machine.CurbMachine.Positioning.XslopeKalmanFilter.*",
                         "Machine.CurbMachine.Positioning.YawKalmanFilter.*",
                         "Machine.CurbMachine.Controllers.Slope.Generic.*",
                         "Machine.CurbMachine.Controllers.RearSteering.Generic.*",
                         "Machine.CurbMachine.Controllers.FrontSteering.Generic.*",
                         "Machine.CurbMachine.Controllers.FrontSteering.CurvatureGain"};
  ExpectDeclaredInOrder(Store(), order);
  // The same four angle sensor keys are declared for both machines, and the default reporting rate
  // is passed in by the caller: 100 here and 50 for the paver. Swapping the two arguments would
  // leave the order right but fail here.
  EXPECT_EQ(Store().FindKeys("Machine.CurbMachine.AngleSensors.RequiredReportingRate")[0].GetAttributes().defaultnum,
            100);
}

// The groups are declared kerb and gutter first, then filters, dimensions (with the control
// interface, the three output sets and the output tests), bench, angle sensors, CAN diagnostics,
// lightbars and controllers.
TEST_F(PavingKeysTest, TheGroupsAreDeclaredInOrder) {
  // The first entry covers every key below "Machine.CurbMachine.", so the last of them has to come
  // before the first paver key listed. Note the two similar prefixes: "Machine.Paver.Controller."
  // holds the interface, output sets and output tests, while "Machine.Paver.Controllers." holds
  // the elevation control and speed filter.
  const char* order[] = {"Machine.CurbMachine.*",
                         "Machine.Paver.Filters.KV855XSlopeCutoff",
                         "Machine.Paver.Dimensions.MastType",
                         "Machine.Paver.Dimensions.OrientationBuffer.MinPositionSeparationMetres",
                         "Machine.Paver.Controller.MachineControlInterface",
                         "Machine.Paver.Controller.SlopeInvertOutput",
                         "Machine.Paver.Controller.LeftElevationInvertOutput",
                         "Machine.Paver.Controller.RightElevationInvertOutput",
                         "Machine.Paver.Controller.OutputTestGradeDeviation",
                         "Machine.Paver.Controller.OutputTestSlopePercent",
                         "Machine.Paver.BenchSettings.LeftBenchPointHeight",
                         "Machine.Paver.AngleSensors.Calibration.MaxVariance",
                         "Machine.Paver.AngleSensors.Mounting.Right.UpsideDown",
                         "Machine.Paver.AngleSensors.UseDualAxisMode",
                         "Machine.Paver.CANDiagnostics.OutputDebugPositions",
                         "Machine.Paver.Lightbars.LightbarType",
                         "Machine.Paver.Controllers.VirtualElevationControl.On",
                         "Machine.Paver.Controllers.SpeedFilter.SamplingFrequency"};
  ExpectDeclaredInOrder(Store(), order);
}

// Gives a store in which the paving keys are not yet declared. The tests create an entry
// themselves, which stands for what a settings file would have loaded, and then call DeclareKeys
// on top of it.
class PavingKeysOverLoadedStoreTest : public CPavingStoreTest {
 protected:
  // Keeps the base set-up from calling DeclareKeys; otherwise the entries would already have the
  // program's attributes before a test could put its own in.
  bool DeclareOnSetUp() const override { return false; }
};

// Declaring has to adopt an entry that is already in the store. If it wrote defaults
// unconditionally, the operator's saved settings would be lost at every start.
TEST_F(PavingKeysOverLoadedStoreTest, LoadedEntriesKeepTheirValues) {
  store::CKeyID<int> brightness;
  // Uses the same default and limits as the program's own declaration, so the only difference
  // DeclareKeys finds is the value, 7 in place of 15.
  brightness.Initialise(Store(), "Display.Brightness", store::MakeKeyAttributes(15, 0, 15, kNoValue, kNoValue));
  brightness.SetValue(7, nullptr);
  DeclareKeys(Store());
  EXPECT_EQ(7, Keys().Brightness.GetValue());
  // Equal indexes mean that the program's handle is bound to the loaded entry itself. A second
  // entry with the same name could hold the right value now and still drift apart from the first
  // later.
  EXPECT_EQ(brightness.GetIndex(), Keys().Brightness.GetIndex());
  EXPECT_EQ(1, Keys().UnitsCrossfall.GetValue());  // not in the store before: its default
}

TEST_F(PavingKeysOverLoadedStoreTest, LoadedValueOutsideTheDeclaredLimitsBecomesTheDefaultAndIsLogged) {
  // An entry read from a file carries the file's own limits, which let a gain of 50 through.
  store::CKeyID<double> gain;
  // The limits here are 0 to 100, wider than the program's 0 to 1, so that the value 50 written
  // next is accepted when it is stored.
  gain.Initialise(Store(), "Machine.Paver.Controller.SlopeGain",
                  store::MakeKeyAttributes(0.5, 0, 100, kNoValue, kNoValue));
  gain.SetValue(50, nullptr);
  CTraceCapture capture;
  // Replaces the limits 0 to 100 with 0 to 1 and checks the stored value again. 50 no longer fits
  // and becomes 0.5; without this second check an old file could bring in a gain fifty times the
  // permitted maximum.
  DeclareKeys(Store());
  EXPECT_EQ(0.5, Keys().PaverSlope.Gain.GetValue());
  EXPECT_TRUE(capture.Contains("AppSettings - Setting to default value for key Machine.Paver.Controller.SlopeGain"));
}

// DeclareKeys may run more than once on the same store. Entries, lists and callbacks could each be
// doubled by the second call, and the checks below take them in that order.
TEST_F(PavingKeysTest, DeclaringAgainKeepsOneEntryPerKeyAndOneOfEachCallback) {
  const LONG entries = Store().GetEntryCount();
  // A value different from the default 15, so that a second declaration that resets values would
  // be noticed.
  Keys().Brightness.SetValue(3, nullptr);
  DeclareKeys(Store());
  EXPECT_EQ(entries, Store().GetEntryCount());
  EXPECT_EQ(3, Keys().Brightness.GetValue());
  // The lists are vectors that grow while the keys are declared. If the second call appended
  // without clearing them first, they would have 10 and 20 entries that point at the same keys
  // twice.
  EXPECT_EQ(5u, Keys().InfoLines[eInfoPlanView].size());
  EXPECT_EQ(10u, Keys().InfoLines[eInfoTextView2].size());

  int notices = 0;
  SetBenchSettingsChangedHandler([&] { ++notices; });
  Keys().PaverLeftBenchPointHeight.SetValue(1.5, nullptr);
  // Counts the registrations of the post-commit callback: had the second DeclareKeys added it
  // again, this single write would raise the notice twice.
  EXPECT_EQ(1, notices);
}

// The notice belongs to the commit and not to the key: four bench keys in one change set give one
// notice. The variance key lies under BenchSettings as well but is not one of the four, so it
// gives none.
TEST_F(PavingKeysTest, BenchNoticeOncePerCommitThatTouchesABenchKey) {
  int notices = 0;
  SetBenchSettingsChangedHandler([&] { ++notices; });
  // The cases run in order on the same store, and each one writes a value that its keys do not
  // hold yet: the left height goes to 2 and then 3, the right offset to 0.1 and then 0.2. That
  // makes every commit a real change.
  const struct {
    const char* what;
    std::function<void(store::CChangeSet&)> write;
    // Notices expected for this case alone; the counter of the same name outside the struct is set
    // back before each case.
    int notices;
  } kCases[] = {
      {"left bench height", [&](store::CChangeSet& s) { Keys().PaverLeftBenchPointHeight.SetValue(2, &s); }, 1},
      {"all four at once",
       [&](store::CChangeSet& s) {
         // Passing the change set postpones the write until the set is committed. With a null
         // pointer in its place these four lines would be four commits and raise four notices.
         Keys().PaverLeftBenchPointHeight.SetValue(3, &s);
         Keys().PaverRightBenchPointHeight.SetValue(3, &s);
         Keys().PaverLeft3DBenchOffset.SetValue(0.1, &s);
         Keys().PaverRight3DBenchOffset.SetValue(0.1, &s);
       },
       1},
      {"right 3D offset", [&](store::CChangeSet& s) { Keys().PaverRight3DBenchOffset.SetValue(0.2, &s); }, 1},
      {"threshold variance only", [&](store::CChangeSet& s) { Keys().PaverBenchThresholdVariance.SetValue(1e-4, &s); },
       0},
      {"another key", [&](store::CChangeSet& s) { Keys().Brightness.SetValue(4, &s); }, 0},
  };
  for (const auto& c : kCases) {
    notices = 0;
    {
      // There is no explicit commit call: the writes are committed by the time the block closes.
      // The count therefore has to be read after the brace, where the result of the commit is
      // visible.
      store::CChangeSet changeSet;
      c.write(changeSet);
    }
    EXPECT_EQ(c.notices, notices) << c.what;
  }
}

// Follows the three current sets through the machine models. They are copies of handles, not of
// values, so choosing a model changes which entries are addressed and leaves the stored settings
// alone.
TEST_F(PavingKeysTest, KerbControllerSetsFollowTheMachineModel) {
  const CPavingKeys& k = Keys();
  // Pointers to the sets that should be in use after the model is selected. Models 0 and 3 share
  // their steering sets, and only model 2 has a slope set of its own.
  const struct {
    int model;
    const CControllerOutputKeys* slope;
    const CSteeringControllerKeys* front;
    const CSteeringControllerKeys* rear;
  } kCases[] = {
      {0, &k.KerbSlopeGeneric, &k.KerbFrontSteeringBrenmarkSF5B_C, &k.KerbRearSteeringBrenmarkSF5B_C},
      {1, &k.KerbSlopeGeneric, &k.KerbFrontSteeringGeneric, &k.KerbRearSteeringGeneric},
      {2, &k.KerbSlopeVarnetV10, &k.KerbFrontSteeringVarnetV10, &k.KerbRearSteeringVarnetV10},
      {3, &k.KerbSlopeGeneric, &k.KerbFrontSteeringBrenmarkSF5B_C, &k.KerbRearSteeringBrenmarkSF5B_C},
      // Above 3 only the slope set moves (to the generic one); steering stays with model 2's.
      {2, &k.KerbSlopeVarnetV10, &k.KerbFrontSteeringVarnetV10, &k.KerbRearSteeringVarnetV10},
      {7, &k.KerbSlopeGeneric, &k.KerbFrontSteeringVarnetV10, &k.KerbRearSteeringVarnetV10},
  };
  // With no settings file the model is 0.
  EXPECT_EQ(k.KerbFrontSteeringBrenmarkSF5B_C.ControlPointOffset.GetIndex(),
            k.CurrentFrontSteering.ControlPointOffset.GetIndex());
  // The order of the rows matters: model 7 leaves the steering sets as they are, so its expected
  // result depends on the row with model 2 directly before it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.model);
    SelectKerbControllerKeys(c.model);
    // Compares entry indexes, not addresses: the current set is a separate object, and it is right
    // when its handles lead to the same entries as the model's set.
    EXPECT_EQ(c.slope->Gain.GetIndex(), GetKerbControllerKeys(eSlopeController).Gain.GetIndex());
    // ControlPointOffset belongs to the steering sets only, so it is read from
    // CurrentFrontSteering directly. GetKerbControllerKeys returns the general output set, which
    // serves slope and grade as well.
    EXPECT_EQ(c.front->ControlPointOffset.GetIndex(), k.CurrentFrontSteering.ControlPointOffset.GetIndex());
    EXPECT_EQ(c.front->MaxDrive.GetIndex(), GetKerbControllerKeys(eFrontSteeringController).MaxDrive.GetIndex());
    // The three lookups compare different fields, Gain, MaxDrive and NullPoint, so re-pointing
    // just one handle of a set would not be enough to pass.
    EXPECT_EQ(c.rear->NullPoint.GetIndex(), GetKerbControllerKeys(eRearSteeringController).NullPoint.GetIndex());
  }
  // A write through the current set reaches the model's own key.
  SelectKerbControllerKeys(1);
  // SetValue can be called through the const reference because it changes the store's entry and
  // not the handle. With model 1 selected the write lands in the generic front set, and the next
  // line reads the 150 back through that set's own handle.
  k.CurrentFrontSteering.MaxDrive.SetValue(150, nullptr);
  EXPECT_EQ(150, k.KerbFrontSteeringGeneric.MaxDrive.GetValue());
  // The grade and valve sets do not depend on the model, so the lookup returns them directly,
  // whichever model was selected last.
  EXPECT_EQ(k.KerbFrontGrade.Gain.GetIndex(), GetKerbControllerKeys(eFrontGradeController).Gain.GetIndex());
  EXPECT_EQ(k.KerbRearGrade.Gain.GetIndex(), GetKerbControllerKeys(eRearGradeController).Gain.GetIndex());
  EXPECT_EQ(k.KerbDefaultValveSettings.Gain.GetIndex(), GetKerbControllerKeys(eDefaultValveController).Gain.GetIndex());
  // 5 is not a value of EKerbControllerKind. The lookup answers with the current front steering
  // set and reports no error, so a wrong kind goes unnoticed by the caller and addresses the
  // steering settings.
  EXPECT_EQ(k.CurrentFrontSteering.Gain.GetIndex(), GetKerbControllerKeys(5).Gain.GetIndex());
}

// A second Initialise on the same prefix may bring other defaults. A value still at the old
// default follows the new one, while a value that was changed stays, which the test checks for a
// number, a flag and a changed drive limit.
TEST_F(PavingKeysTest, ControllerSetDeclaredAgainWithAnotherDefaultMovesAnUnchangedValue) {
  CSteeringControllerKeys set;
  // The prefix is joined to the field names as it stands, so its final dot matters: the table has
  // "Generic.Gain" with a dot but "VarnetV10Gain" without one. Here the prefix and defaults are
  // those of the program's own set, and the next line proves that both sets share their entries.
  set.Initialise(Store(), "Machine.CurbMachine.Controllers.FrontSteering.Generic.", 1.5, false);
  EXPECT_EQ(Keys().KerbFrontSteeringGeneric.Gain.GetIndex(), set.Gain.GetIndex());
  Keys().KerbFrontSteeringGeneric.MaxDrive.SetValue(180, nullptr);
  // The offset is still at 1.5 and InvertOutput at false, the defaults of the earlier call, so
  // they move to 2.5 and true. MaxDrive was set to 180 just before and has to keep that value.
  set.Initialise(Store(), "Machine.CurbMachine.Controllers.FrontSteering.Generic.", 2.5, true);
  EXPECT_EQ(2.5, set.ControlPointOffset.GetValue());
  EXPECT_TRUE(set.InvertOutput.Get());
  EXPECT_EQ(180, set.MaxDrive.GetValue());
  // From here on the offset differs from its default of 2.5, so the next declaration, with 3.5,
  // must leave it at 0.7.
  set.ControlPointOffset.SetValue(0.7, nullptr);
  set.Initialise(Store(), "Machine.CurbMachine.Controllers.FrontSteering.Generic.", 3.5, true);
  EXPECT_EQ(0.7, set.ControlPointOffset.GetValue());
}

// Changes one Display key and three Machine keys of different types, a double, an enum and a text,
// so that both the reset and its boundary can be seen.
TEST_F(PavingKeysTest, RestoreMachineDefaultsInOneRevisionLeavesDisplayKeys) {
  Keys().Brightness.SetValue(5, nullptr);
  Keys().PaverScreedWidth.SetValue(6, nullptr);
  Keys().KerbMachineModel.Set(eVarnetV10, nullptr);
  Keys().MachineName.SetValue("Paver 7", nullptr);
  // Taken after the four preparing writes, because each of them is a commit of its own and would
  // otherwise be counted too.
  const LONG before = Store().GetRevision();
  RestoreMachineDefaults(Store());
  // One step for the whole restore, however many Machine keys there are. Readers thus see either
  // the old machine set-up or the default one, not a mixture, and the removal of the mould working
  // copy adds no revision of its own.
  EXPECT_EQ(before + 1, Store().GetRevision());
  EXPECT_EQ(5, Keys().Brightness.GetValue());
  EXPECT_EQ(kNoValue, Keys().PaverScreedWidth.GetValue());
  EXPECT_EQ(eBrenmarkSF5B, Keys().KerbMachineModel.Get());
  EXPECT_EQ("", Keys().MachineName.GetValue());
  // Checked after the commit on purpose: the mould selection callback runs before each commit,
  // this one included, and the working copy's keys have to be absent even then.
  EXPECT_FALSE(HasKeysBelow(Store(), "Temp.Machine.CurbMachine.Molds"));
}

// One daily point is given a value first and another is left at its default; both have to end at
// the null coordinate, so clearing does not depend on whether a point was measured.
TEST_F(PavingKeysTest, ClearDailyCalibrationInOneRevision) {
  Keys().KerbDailyMoldPoint2.SetValue(C3DCoord{1, 2, 3}, nullptr);
  const LONG before = Store().GetRevision();
  ClearDailyCalibration();
  // Six coordinates are written but the revision rises by one, which shows that they share a
  // change set. Separate writes would let a reader combine a cleared point with an old one.
  EXPECT_EQ(before + 1, Store().GetRevision());
  EXPECT_EQ(GetInvalidCoord(), Keys().KerbDailyMoldPoint2.GetValue());
  // This point was not written before, so it moves from its default {0, 0, 0} to the null
  // coordinate. That holds only because the key is nullable; otherwise the store would put the
  // default back.
  EXPECT_EQ(GetInvalidCoord(), Keys().KerbDailyMachineBodyPoint.GetValue());
  // The installation measurements are not part of the daily calibration and stay as they were,
  // here at their default.
  EXPECT_EQ((C3DCoord{0, 0, 0}), Keys().KerbInstallationBodyPoint.GetValue());
}

// Lines keep their relative order and the freed places at the end become empty. On the paver {1,
// 12, 18, 13, 21} loses 12 and 18, so 13 and 21 move up two places, giving {1, 13, 21, 0, 0}.
TEST_F(PavingKeysTest, CompactInfoLineListRemovesWhatTheMachineCannotShow) {
  const struct {
    int machine;
    // Needs one number for each line of the list under test, five for the plan view, because the
    // loop below indexes it by the list's size.
    std::vector<int> before;
    std::vector<int> after;
  } kCases[] = {
      {ePaver, {7, 3, 0, 0, 0}, {3, 0, 0, 0, 0}},
      {ePaver, {7, 11, 5, 0, 0}, {5, 0, 0, 0, 0}},
      {ePaver, {1, 12, 18, 13, 21}, {1, 13, 21, 0, 0}},
      {eKerbAndGutterMachine, {7, 11, 12, 18, 0}, {7, 11, 12, 18, 0}},
      {eKerbAndGutterMachine, {13, 2, 20, 14, 9}, {2, 9, 0, 0, 0}},
  };
  const CInfoLineList& list = Keys().InfoLines[eInfoPlanView];
  for (const auto& c : kCases) {
    // Committed before the list is compacted, because the machine type in the store decides which
    // lines go. The same type 7 is removed on the paver and kept on the kerb-and-gutter machine.
    Keys().MachineType.Set(static_cast<EMachineType>(c.machine), nullptr);
    {
      store::CChangeSet set;
      // Goes through SetValue with plain integers, so no cast to the line type enum is needed, and
      // writes all lines through one change set.
      for (size_t i = 0; i < list.size(); ++i) list[i].SetValue(c.before[i], &set);
    }
    // Read after the block above has closed, so that the commit which prepares the list is not
    // counted as one made by the compaction.
    const LONG before = Store().GetRevision();
    CompactInfoLineList(list);
    std::vector<int> lines;
    for (const auto& line : list) lines.push_back(line.GetValue());
    EXPECT_EQ(c.after, lines);
    // A list that needs no change must not produce a revision. In the fourth case {7, 11, 12, 18,
    // 0} is already right for the kerb-and-gutter machine, so the revision stays; in the other
    // cases it rises by one, however many lines moved.
    EXPECT_EQ(before + (c.after == c.before ? 0 : 1), Store().GetRevision());
  }
}

// After the release a commit must no longer reach the program's callbacks, even though the store
// itself lives on and still accepts writes.
TEST_F(PavingKeysTest, ReleaseTakesTheCallbacksOutOfTheStore) {
  int notices = 0;
  SetBenchSettingsChangedHandler([&] { ++notices; });
  // A copy is needed because releasing unbinds the program-wide handles. The copy keeps its own
  // binding to the entry, so the test can still commit a change to a bench key afterwards.
  store::CKeyID<double> height = Keys().PaverLeftBenchPointHeight;
  ReleasePavingKeys(Store());
  height.SetValue(4, nullptr);
  // This write would have raised one notice before the release, as the bench notice test shows; 0
  // means that the callback was taken out of the store and not merely that the handles were
  // unbound.
  EXPECT_EQ(0, notices);
  // One handle stands for the set here: once released, the handles have no entry to read, so
  // settings must not be used through Keys() until DeclareKeys has run again.
  EXPECT_FALSE(Keys().MachineType.IsBound());
}

}  // namespace
}  // namespace kavren
