#pragma once
// The paving program's settings keys: one program-wide handle per key, declared in a fixed order
// by DeclareKeys after the settings file has filled the store (a key the file holds keeps its
// value, any other starts at its default). Keys under "Machine." are the machine set-up, under
// "Display." the operator's preferences (both saved in the settings file), under "Temp." working
// copies that are never saved.
//
// Read a key with GetValue() (the newest committed value) at the moment of use; write it through
// a change set so that related keys change in one revision.

#include <functional>
#include <string>
#include <vector>

#include "Kavren/settings/ControllerOutputKeys.h"
#include "settings/KeyID.h"

namespace kavren {

enum EMachineType : int { eKerbAndGutterMachine = 0, ePaver = 1 };

enum EKerbGutterMachineModel : int {
  eBrenmarkSF5B = 0,
  eQuillonQ36 = 1,
  eVarnetV10 = 2,
  eBrenmarkSF5C = 3,
};

enum E2DMachineControlInterface : int { eOstremControlBox = 1, eLedraMatic = 2, eOstremControlBox2 = 3 };

// -1 lets the sensor set derive the orientation from the machine model and the mould side.
enum EDualAxisSensorOrientation : int { eOrientationAutomatic = -1 };

enum ESelectLineMethod : int {};
enum EDistanceUnitsType : int {};
enum ESpeedUnitsType : int {};
enum ESlopeUnitsType : int {};
enum EStationFormat : int {};

// A line type of the information screens; 0 is an empty line.
enum EInfoScreenDisplayLineType : int { eEmptyInfoLine = 0, eLastInfoLineType = 21 };

// The four keys of the J1939 dual-axis angle sensor handler, declared under a prefix.
struct CAngleSensorHandlerKeys {
  void Initialise(store::CAppSettings& store, const std::string& prefix, int reportingRateDefault);

  store::CKeyIDint<unsigned char> RequiredReportingRate;
  store::CKeyID<double> GrunoAntiAliasFilterCutoffFrequency;
  store::CKeyIDint<unsigned char> GrunoAntiAliasFilterNumberPoles;
  store::CKeyIDint<bool> UseDualAxisMode;
};

using CInfoLineList = std::vector<store::CKeyIDint<EInfoScreenDisplayLineType>>;

enum EInfoLineScreen { eInfoPlanView, eInfoCrossSectionView, eInfoProfileView, eInfoTextView1, eInfoTextView2 };
constexpr int kInfoLineScreens = 5;

// Controller kinds by which the kerb-and-gutter control interfaces find a set.
enum EKerbControllerKind : int {
  eFrontSteeringController = 0,
  eRearSteeringController = 1,
  eSlopeController = 2,
  eFrontGradeController = 3,
  eRearGradeController = 4,
  eDefaultValveController = 7,
};

struct CPavingKeys {
  // ---- Common ----
  store::CKeyID<std::string> MachineName;
  store::CKeyIDint<EMachineType> MachineType;
  store::CKeyID<int> CANPortBuffer;
  store::CKeyIDint<bool> PX765AutoStart;
  store::CKeyID<int> Brightness;
  store::CKeyIDint<unsigned char> TamsoRadioChannel;
  store::CKeyIDint<unsigned char> TamsoRadioNetworkID;
  store::CKeyID<int> QYXLogLevel;
  store::CKeyIDint<bool> BeeperKeyOrSwitch;
  store::CKeyIDint<bool> BeeperWarningMessages;

  // ---- Display.Units ----
  store::CKeyIDint<EDistanceUnitsType> UnitsDistance;
  store::CKeyIDint<bool> UnitsDistanceImperialOffsetInches;
  store::CKeyIDint<ESpeedUnitsType> UnitsSpeed;
  store::CKeyIDint<ESlopeUnitsType> UnitsGrade;
  store::CKeyIDint<ESlopeUnitsType> UnitsCrossfall;
  store::CKeyIDint<EStationFormat> UnitsStation;

  // ---- Display.StatusBar ----
  store::CKeyID<int> StatusBarBackgroundRed;
  store::CKeyID<int> StatusBarBackgroundGreen;
  store::CKeyID<int> StatusBarBackgroundBlue;

  // ---- Display.PlanView ----
  store::CKeyID<int> PlanViewEnableRotation;
  store::CKeyID<int> PlanViewEnableAutoPan;
  store::CKeyID<double> PlanViewAutoPanMargin;
  store::CKeyID<double> PlanViewDefaultZoom;
  store::CKeyID<double> PlanViewZoomMargin;
  store::CKeyID<C3DCoord> PlanViewZoomExtentBottomRight;
  store::CKeyID<C3DCoord> PlanViewZoomExtentTopLeft;

  // ---- Display.Application ----
  store::CKeyID<std::string> LastSettingsSaveTime;
  store::CKeyID<int> DebugLogging;
  store::CKeyID<int> EnableDeveloperMenu;
  // The value EnableDeveloperMenu must hold for the Dev page; never logged.
  store::CKeyID<int> DeveloperAccessCode;
  store::CKeyID<int> IOManagerWatchdog;
  store::CKeyID<std::string> LanguageDLLName;
  store::CKeyID<int> CPUUsageReporting;
  store::CKeyID<int> CPUUsageLogPeriod;
  store::CKeyID<int> CPUUsageFramePeriod;

  // ---- Display.Design ----
  store::CKeyIDint<bool> LogDesignPoints;
  store::CKeyID<std::string> LastDesign;
  store::CKeyID<std::string> CurrentDesign;
  store::CKeyIDint<ESelectLineMethod> SelectLineMethod;
  store::CKeyID<C3DCoord> SelectionCoord;
  store::CKeyID<int> SelectedNamedAlignment;
  store::CKeyID<double> VertOffset;
  store::CKeyID<double> HorzOffset;
  store::CKeyID<double> SlopeOffset;
  store::CKeyID<double> PitchOffset;

  // ---- Display.ProfileView, Display.CrossSectionView ----
  store::CKeyID<int> ProfileViewReverseView;
  store::CKeyID<double> ProfileViewVerticalScale;
  store::CKeyID<double> ProfileViewAutoPanMargin;
  store::CKeyID<double> ProfileViewDefaultZoom;
  store::CKeyID<double> ProfileViewZoomMargin;
  store::CKeyID<double> CrossSectionViewVerticalScale;
  store::CKeyID<double> CrossSectionViewAutoPanMargin;
  store::CKeyID<double> CrossSectionViewDefaultZoom;
  store::CKeyID<double> CrossSectionViewZoomMargin;
  store::CKeyIDint<bool> CrossSectionViewDisplayDesignPlaneApproximations;

  // ---- Display.TextScreens: five lists, by EInfoLineScreen ----
  CInfoLineList InfoLines[kInfoLineScreens];

  // ---- Machine.CurbMachine ----
  store::CKeyIDint<EKerbGutterMachineModel> KerbMachineModel;
  store::CKeyIDint<bool> KerbMoldSide;
  store::CKeyIDint<bool> KerbHasSideshift;
  store::CKeyIDint<bool> KerbCorrectGyroForMachineBodyTilt;
  store::CKeyIDint<unsigned char> KerbMaxMissingRadioPackets;
  store::CKeyIDint<bool> KerbAllowMachineStop;
  store::CKeyID<std::string> KerbCurrentMoldName;
  store::CKeyID<double> KerbPositionCutoff;
  store::CKeyID<double> KerbPositioningStateXSlopeCutoff;
  store::CKeyID<double> KerbPositioningStatePitchCutoff;

  // Machine.CurbMachine.Dimensions
  store::CKeyID<double> KerbRearTargetStrikePointTolerance;
  store::CKeyID<double> KerbMeasureupQualityTolerance;
  store::CKeyID<double> KerbFrontElevationSensorOffsetDistance;
  store::CKeyIDint<bool> KerbInstallationRetrieved;
  store::CKeyID<C3DCoord> KerbInstallationFrontMastBottom;
  store::CKeyID<C3DCoord> KerbInstallationFrontMastTop;
  store::CKeyID<C3DCoord> KerbInstallationFrontMastTarget;
  store::CKeyID<C3DCoord> KerbInstallationRearMastMinSideshiftBottom;
  store::CKeyID<C3DCoord> KerbInstallationRearMastMinSideshiftTop;
  store::CKeyID<C3DCoord> KerbInstallationRearMastMinSideshiftTarget;
  store::CKeyID<C3DCoord> KerbInstallationRearMastMaxSideshiftBottom;
  store::CKeyID<C3DCoord> KerbInstallationRearMastMaxSideshiftTop;
  store::CKeyID<C3DCoord> KerbInstallationBodyPoint;
  store::CKeyID<C3DCoord> KerbDailyMachineBodyPoint;
  store::CKeyID<C3DCoord> KerbDailyMachineFrontTargetStrikePoint;
  store::CKeyID<C3DCoord> KerbDailyMachineRearTargetStrikePointShifted;
  store::CKeyID<C3DCoord> KerbDailyMoldPoint1;
  store::CKeyID<C3DCoord> KerbDailyMoldPoint2;
  store::CKeyID<C3DCoord> KerbDailyMoldPoint3;

  // Machine.CurbMachine.AngleSensors
  store::CKeyID<double> KerbMaxCalibrationVariance;
  store::CKeyIDint<int> KerbCalibrationTriggerSampleCount;
  store::CKeyID<double> KerbGrunoPitchNullPoint;
  store::CKeyID<double> KerbGrunoCrossSlopeNullPoint;
  CAngleSensorHandlerKeys KerbAngleSensorHandler;
  store::CKeyIDint<EDualAxisSensorOrientation> KerbMountingOrientation;
  store::CKeyIDint<bool> KerbMountedUpsideDown;

  // Machine.CurbMachine.Positioning.XslopeKalmanFilter
  store::CKeyIDint<bool> XslopeEnable;
  store::CKeyID<double> XslopeAngleMeasurementVariance;
  store::CKeyID<double> XslopeAngularRateMeasurementVariance;
  store::CKeyID<double> XslopeAngleProcessVariance;
  store::CKeyID<double> XslopeAngularRateProcessVariance;
  store::CKeyID<double> XslopeBiasProcessVariance;

  // Machine.CurbMachine.Positioning.YawKalmanFilter
  store::CKeyID<double> YawAngleMeasurementVariance;
  store::CKeyID<double> YawAngularRateMeasurementVariance;
  store::CKeyID<double> YawAngleProcessVariance;
  store::CKeyID<double> YawAngularRateProcessVariance;
  store::CKeyID<double> YawBiasProcessVariance;
  store::CKeyID<double> YawAngleMeasurementVarianceCompass;
  store::CKeyID<double> YawSpeedFilterCutoff;
  store::CKeyID<double> YawAngleFilterCutoff;
  store::CKeyID<double> YawDeweightPerCurvature;
  store::CKeyID<double> YawSpeedFilterCutoffForTextItem;
  store::CKeyIDint<bool> YawUseCompass;
  store::CKeyID<std::string> YawCompassSerialPort;
  store::CKeyID<double> YawCompassOffsetAngle;
  store::CKeyIDint<bool> YawUseZWJPathAdjustment;
  store::CKeyIDint<unsigned char> YawTargetProjectionType;
  store::CKeyID<double> YawMinSpeed;
  store::CKeyID<double> YawMaxDistance;
  store::CKeyID<double> YawSamplesToAverage;
  store::CKeyID<double> YawMaxElevationDeviation;
  store::CKeyID<double> YawMaxSteeringDeviation;
  store::CKeyID<double> YawMaxSlopeDeviation;

  // Machine.CurbMachine.Controllers
  CControllerOutputKeys KerbDefaultValveSettings;  // Temp.CurbMachine.DefaultValveSettings.
  CControllerOutputKeys KerbFrontGrade;
  CControllerOutputKeys KerbRearGrade;
  store::CKeyIDint<unsigned char> KerbAllMinimumDriveExtend;
  store::CKeyIDint<unsigned char> KerbAllDynamicRangeExtend;
  store::CKeyIDint<unsigned char> KerbAllMinimumDriveRetract;
  store::CKeyIDint<unsigned char> KerbAllDynamicRangeRetract;
  store::CKeyIDint<unsigned char> KerbAllOffStringLineDrive;
  CControllerOutputKeys KerbSlopeGeneric;
  CControllerOutputKeys KerbSlopeVarnetV10;
  CSteeringControllerKeys KerbRearSteeringGeneric;
  CSteeringControllerKeys KerbFrontSteeringGeneric;
  CSteeringControllerKeys KerbRearSteeringVarnetV10;
  CSteeringControllerKeys KerbFrontSteeringVarnetV10;
  CSteeringControllerKeys KerbRearSteeringBrenmarkSF5B_C;
  CSteeringControllerKeys KerbFrontSteeringBrenmarkSF5B_C;
  store::CKeyID<double> KerbFrontSteeringCurvatureGain;
  // The sets of the machine model in use (copies of the handles of one of the sets above).
  CControllerOutputKeys CurrentSlope;
  CSteeringControllerKeys CurrentFrontSteering;
  CSteeringControllerKeys CurrentRearSteering;

  // ---- Machine.Paver.Filters ----
  store::CKeyID<double> PaverKV855XSlopeCutoff;
  store::CKeyID<int> PaverDisplayPositionFilterLength;

  // ---- Machine.Paver.Dimensions ----
  store::CKeyID<int> PaverMastType;
  store::CKeyID<int> PaverMastPosition;
  store::CKeyID<int> PaverMastPositionLeft;
  store::CKeyID<int> PaverMastPositionRight;
  store::CKeyID<int> PaverMastSelected;
  store::CKeyID<double> PaverScreedWidth;
  store::CKeyID<double> PaverDistanceBetweenOuterEdgesOfTowArms;
  store::CKeyID<double> PaverDistanceFromTowPointToSteeringPoint;
  store::CKeyID<double> PaverDistanceFromScreedTipToTowPoint;
  store::CKeyID<double> PaverDesignPlaneCreationPointInwardsDistance;
  store::CKeyID<double> PaverMastTopToMeasureUpTool;
  store::CKeyID<double> PaverMastTopToLurdoCentre;
  store::CKeyID<int> PaverMastHeightMeasureTo;
  struct CMastKeys {
    store::CKeyID<double> MastExtension;
    store::CKeyID<double> MastHeightFromGroundWithZeroExtension;
    store::CKeyID<double> HeightOfStartingBlock;
    store::CKeyID<double> MastCentreInToOuterEdgeOfTowArm;
    store::CKeyID<double> MastCentreInFromSidePlate;
    store::CKeyID<double> MastCentreBackToScreedTrailingEdge;
    store::CKeyID<double> MastLeanInAtMeasureUp;
    store::CKeyID<double> MastLeanBackAtMeasureUp;
  };
  CMastKeys PaverLeftMast;
  CMastKeys PaverRightMast;
  store::CKeyID<int> PaverOrientationBufferMinPositions;
  store::CKeyID<int> PaverOrientationBufferMaxPositions;
  store::CKeyID<double> PaverOrientationBufferMinPositionSeparationMetres;
  store::CKeyIDint<E2DMachineControlInterface> PaverMachineControlInterface;
  CControllerOutputKeys PaverSlope;
  CControllerOutputKeys PaverLeftElevation;
  CControllerOutputKeys PaverRightElevation;
  store::CKeyID<double> PaverOutputTestGradeDeviation;
  store::CKeyID<double> PaverOutputTestSlopePercent;

  // ---- Machine.Paver.BenchSettings ----
  store::CKeyID<double> PaverLeftBenchPointHeight;
  store::CKeyID<double> PaverRightBenchPointHeight;
  store::CKeyID<double> PaverLeft3DBenchOffset;
  store::CKeyID<double> PaverRight3DBenchOffset;
  store::CKeyID<double> PaverBenchThresholdVariance;

  // ---- Machine.Paver.AngleSensors ----
  store::CKeyID<double> PaverCalibrationMaxVariance;
  store::CKeyID<int> PaverCalibrationTriggerSampleCount;
  store::CKeyID<double> PaverCalibrationLeftPitchOffset;
  store::CKeyID<double> PaverCalibrationLeftSlopeOffset;
  store::CKeyID<double> PaverCalibrationRightPitchOffset;
  store::CKeyID<double> PaverCalibrationRightSlopeOffset;
  store::CKeyID<int> PaverMountingLeftOrientation;
  store::CKeyID<int> PaverMountingLeftUpsideDown;
  store::CKeyID<int> PaverMountingRightOrientation;
  store::CKeyID<int> PaverMountingRightUpsideDown;
  CAngleSensorHandlerKeys PaverAngleSensorHandler;

  // ---- Machine.Paver.CANDiagnostics ----
  store::CKeyID<int> PaverOutputDebugPositions;
  store::CKeyID<int> PaverOutputScreedModelData;
  store::CKeyID<int> PaverOutputVECData;

  // ---- Machine.Paver.Lightbars ----
  store::CKeyID<int> LightbarType;
  store::CKeyID<int> LightbarCommPort;
  store::CKeyID<int> LightbarLeftInverted;
  store::CKeyID<int> LightbarRightInverted;
  store::CKeyID<int> LightbarCentreInverted;
  store::CKeyID<int> LightbarIntensity;
  store::CKeyID<double> LightbarVerticalThreshold;
  store::CKeyID<double> LightbarHorizontalThreshold;

  // ---- Machine.Paver.Controllers ----
  store::CKeyID<int> VECOn;
  store::CKeyID<double> VECOffset;
  store::CKeyID<double> VECOffsetLimitUpper;
  store::CKeyID<double> VECOffsetLimitLower;
  store::CKeyID<double> VECFilterCutoffFrequency;
  store::CKeyID<double> VECThresholdToAddDataSpeed;
  store::CKeyID<double> VECThresholdToAdjustDeadband;
  store::CKeyID<int> VECThresholdToAdjustMinDataSamples;
  store::CKeyID<double> VECThresholdToAdjustMinDistanceTravelled;
  store::CKeyID<double> VECThresholdToAdjustMaxVarianceUnderMast;
  store::CKeyID<double> VECThresholdToAdjustMaxVarianceTrailingEdge;
  store::CKeyID<double> VECAdjustForOuterErrorAdjustment;
  store::CKeyID<double> VECAdjustForOuterErrorThreshold;
  store::CKeyID<double> SpeedFilterMaxSpeed;
  store::CKeyID<double> SpeedFilterMinSpeed;
  store::CKeyID<double> SpeedFilterCutoffFrequency;
  store::CKeyID<int> SpeedFilterSamplingFrequency;
};

// The program-wide handles.
CPavingKeys& GetPavingKeys();

// Declares every key of the paving program in its fixed group order and, the first time, adds
// the store callbacks (the mould selection before each commit, the bench-settings notice after).
void DeclareKeys(store::CAppSettings& store);
// The groups, as DeclareKeys calls them.
void DeclareCommonKeys(store::CAppSettings& store);
void DeclareMachineKeys(store::CAppSettings& store);
void DeclareKerbAndGutterKeys(store::CAppSettings& store);

// Takes the paving program's callbacks out of the store and unbinds the handles: the end of the
// settings' life (the program's exit, a test's end).
void ReleasePavingKeys(store::CAppSettings& store);

// Re-points the current slope and steering sets to the machine model's sets (model above 3:
// the slope set becomes the generic one, the steering sets stay).
void SelectKerbControllerKeys(int model);
// The set a kerb-and-gutter control interface uses for a controller kind; any other kind gives
// the current front steering set.
const CControllerOutputKeys& GetKerbControllerKeys(int kind);

// Removes the mould working copy's keys, then sets every "Machine.*" key to its default in one
// revision. "Display.*" keys are left as they are.
void RestoreMachineDefaults(store::CAppSettings& store);

// The six daily calibration coordinates to the null coordinate, in one revision.
void ClearDailyCalibration();

// The post-commit callback: a commit that changed one of the four bench keys raises the
// bench-settings notice once (the paver's control interface resets its elevation filter on it).
void NotifyBenchSettingsChanged(LONG revision);
// Who hears the bench-settings notice: the program shell registers the publisher of its UI event;
// until then the notice is logged only.
void SetBenchSettingsChangedHandler(std::function<void()> handler);

// Whether a line type can be shown by the machine type in Machine.MachineType.
bool IsInfoLineTypeAvailable(int lineType);
// Removes the line types the machine cannot show, moving later lines up; writes the list back in
// one revision when anything moved.
void CompactInfoLineList(const CInfoLineList& list);

}  // namespace kavren
