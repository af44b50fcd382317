/*
 * Collects what the office link needs from the running program: a snapshot of facts for a
 * diagnostics file, and the callbacks on which a machine connection runs. The snapshot is one
 * struct that passes through a series of gathering helpers, some of them chosen by machine type.
 * Their order matters, because later helpers read the machine type, mast mounting and device list
 * stored earlier. ZeroIfAbsent and Optional decide whether an absent number shows as zero or as no
 * value. The connection instead receives functions, so it reads current values whenever it calls
 * them.
 */
#include "Kelvor/app/OfficeLinkSources.h"

#include <cmath>
#include <cstdarg>
#include <ctime>
#include <optional>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/dialogs/valves/ValveSpeedDialog.h"
#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/office/ZOLKMachineConnection.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "Kelvor/position/ExcavatorConfiguration.h"
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/position/KV655Calibration.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/units/Utilities.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/framework/WaitForResponse.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "host/file/Path.h"
#include "settings/KeySet.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsEntryIDs.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

namespace {

namespace D = regid::Dimensions;
constexpr int kValveInterfaceType = 7;  // ValveType: the valve is a tractor's valve interface

// NaN, infinity and magnitudes from 1e300 upwards count as absent; zero and negative lengths are
// present.
bool Present(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }
// Used where the file must tell a stored zero from no entry, a difference that ZeroIfAbsent drops.
std::optional<double> Optional(double value) { return Present(value) ? std::optional<double>(value) : std::nullopt; }
double ZeroIfAbsent(double value) { return Present(value) ? value : 0.0; }

// Accepts both line endings and keeps empty lines inside the text: "a\r\n\nb\n" gives "a", "" and
// "b". A final newline adds no extra line, and empty text gives an empty list.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then moves past the size and
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

SDiagnosticsTime LocalTime(LONG stamp) {
  // Going through DWORD treats the stamp as unsigned, so one with the top bit set lands after 2038
  // and not before 1970.
  const std::time_t time = static_cast<std::time_t>(static_cast<DWORD>(stamp));
  std::tm parts{};
  // Uses the caller's own buffer, so a conversion on another thread cannot overwrite it. A failed
  // conversion gives a default time.
  if (localtime_r(&time, &parts) == nullptr) return {};
  // The C library counts years from 1900 and months from 0, hence the two additions.
  return SDiagnosticsTime{static_cast<unsigned>(parts.tm_year + 1900), static_cast<unsigned>(parts.tm_mon + 1),
                          static_cast<unsigned>(parts.tm_mday),        static_cast<unsigned>(parts.tm_hour),
                          static_cast<unsigned>(parts.tm_min),         static_cast<unsigned>(parts.tm_sec)};
}

void GatherSystem(SDiagnosticsFacts& f) {
  const CProductIdentity identity(GetBrandCode(), GetControlBoxType(), 0, 0);
  f.m_productLines = SplitLines(identity.GetProductText());
  f.m_versionLines = SplitLines(identity.FormatVersionBlock());
  const CKelvorApp* app = GetKelvorApp();
  // Without an application object the line is written as for manager mode off.
  f.m_managerModeLine = CProductIdentity::GetManagerModeText(app && app->IsManagerMode());
  f.m_operationMode = ReadBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn) ? 1 : 0;
  ULONGLONG available = 0;
  // One figure serves both fields. If the space cannot be read or does not count as available,
  // both keep their default.
  if (GetStorageSpace(&available, nullptr) && IsStorageSpaceAvailable(available))
    f.m_externalFree = f.m_internalFree = available;
  f.m_availableRam = GetAvailableVirtualMemory();
}

void GatherMachine(SDiagnosticsFacts& f) {
  f.m_subClassName = GetMachineSubClassName();
  // Holding the shared pointer keeps the machine alive while its name is copied; with no current
  // machine the name stays at its default.
  if (std::shared_ptr<const CMachine> current = GetMachine()) f.m_machineName = current->m_strMachineName;
  f.m_antennaSetting = static_cast<int>(ReadULong(ESection::eGPS, regid::GPS::AntennaType));
  // GatherBoltHoles later turns this code into mast sides, so GatherMachine has to run first.
  f.m_mastMounting = GetCurrentMastMountingLocation();
  f.m_leftMastType = GetMastTypeName(ReadByte(ESection::eDimensions, D::LeftMastType));
  f.m_rightMastType = GetMastTypeName(ReadByte(ESection::eDimensions, D::RightMastType));
  f.m_bPitchFixed = ReadBool(ESection::eGPS, regid::GPS::UseFixedPitch);
  f.m_bWirelessComms = ReadBool(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsEnabled);
  // The radio is not looked for separately: it is reported as present exactly when wireless
  // communication is switched on.
  f.m_bHasDataRadio = f.m_bWirelessComms;
  f.m_radioType = GetWirelessCommsRadioType();
  f.m_bBladeAngled = ReadBool(ESection::eDimensions, D::VariableBladeAngle);
  f.m_configuredControls = QueryControlsState(0);
  namespace C = regid::Controls;
  f.m_valveType = ReadByte(ESection::eControls, C::ValveType);
  // For type 7 the name comes from a second setting that says which interface it is; other types
  // are named directly from the type.
  f.m_valveName = f.m_valveType == kValveInterfaceType
                      ? GetValveInterfaceName(ReadByte(ESection::eControls, C::ValveInterface))
                      : GetValveTypeName(f.m_valveType);
  // The sideshift valve follows the same rule with the auxiliary pair of settings.
  f.m_sideshiftValveType = ReadByte(ESection::eControls, C::AuxValveType);
  f.m_sideshiftValveName = f.m_sideshiftValveType == kValveInterfaceType
                               ? GetValveInterfaceName(ReadByte(ESection::eControls, C::AuxValveInterface))
                               : GetValveTypeName(f.m_sideshiftValveType);
  f.m_bLightbars = ReadByte(ESection::eMachineApplication, regid::MachineApplication::Lightbar) != 0;
  std::vector<CDeviceHandlerConnectionInfo> records;
  CollectConnectionRecords(&records);
  // The names stored here are searched again by CSensorCalibrationLines, so the list must be
  // filled before the excavator facts are gathered.
  for (const CDeviceHandlerConnectionInfo& r : records)
    f.m_devices.push_back({r.m_strSystemDeviceName, r.m_bOptionFlag != 0, r.m_strStatusText,
                           r.FormatApplicationVersion(0), r.FormatLoaderVersion(0)});
  // The group keeps its default until a message of this type is held.
  if (std::shared_ptr<const CK7W3SoftwareID> software = KeepLatestMessage::GetLatest<CK7W3SoftwareID>(0).Get())
    f.m_softwareGroup = software->GetText();
}

// The caller passes in the position it fetched, so the status lines and the focus point written
// later come from the same message.
void GatherStatus(SDiagnosticsFacts& f, const std::shared_ptr<const CMachinePosition>& position) {
  // Both the position and its status may be missing; the lines are then left empty.
  if (position && position->GetStatus()) f.m_positionStatusLines = SplitLines(position->GetStatus()->GetStatusText());
  const CVerticalGuidanceSettings guidance;
  const int method = guidance.GetVerticalGuidanceMethod();
  f.m_guidanceLines.push_back("Vertical Guidance Method = " + GetVerticalGuidanceMethodName(method));
  int kind = 0;
  GetSelectedElementID(&kind);
  // Kind 3 is "no element selected".
  if (kind != 3) {
    char offset[64];
    CKelvorRegKey* online = GetGuidanceSettingsRegKey();
    // Writes metres with three decimals: 1.25 becomes "1.250m". A missing settings key or an
    // absent value gives "0.000m".
    std::snprintf(offset, sizeof offset, "%.3fm",
                  online ? ZeroIfAbsent(online->GetDouble(regid::OnlineGuidance::HOffset)) : 0.0);
    f.m_horizontalOffset = std::string(offset);
  }
  f.m_design = GetDesignFolderName(false);
  f.m_bUsesDesigns = IsNotForemansTruck();
  f.m_autoControls = QueryControlsState(3);
  f.m_inactiveAutoControls = QueryControlsState(4);
  f.m_manualControls = QueryControlsState(2);
  f.m_bLiftAndTilt = IsDozerFamily();
  f.m_bTwoLiftSides = IsGraderFamily();
  f.m_accuracyMode = ReadByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode);
  f.m_bProductionReporting = ReadBool(ESection::eProduction, regid::Production::ProductionReportingStatus);
  f.m_b3DGuidance = guidance.Is3DGuidanceMethod();
  // The gains the valve speed dialog edits, in its order.
  const bool dozer = IsDozerOrRubberTyreDozerType(f.m_machineType);
  const auto speeds3D = valves::GetValveSpeedKeys(true, dozer);
  const auto speeds2D = valves::GetValveSpeedKeys(false, dozer);
  // The keys depend on whether the machine is a dozer, so m_machineType must already be set. Three
  // gains are read for 3D guidance and two for 2D, and an absent gain becomes zero.
  for (int i = 0; i < 3; ++i) f.m_valveSpeeds3D[i] = ZeroIfAbsent(ReadStoreDouble(speeds3D[i]));
  for (int i = 0; i < 2; ++i) f.m_valveSpeeds2D[i] = ZeroIfAbsent(ReadStoreDouble(speeds2D[i]));
}

// The mast sides of a mounting code: the first side's values are the left entries, the second's
// the right entries (a single mast on the centre or the cab is measured as the left one).
struct SMountedSide {
  const char* m_name;
  // Chooses between the left and right settings arrays and is independent of the name shown.
  bool m_bRightEntries;
};
// A bolt hole gets one entry per side returned here, in this order.
std::vector<SMountedSide> MountedSides(int mounting) {
  switch (mounting) {
    case 1: return {{"Left", false}};
    case 2: return {{"Right", true}};
    case 3: return {{"Centre", false}};
    case 4: return {{"Cab", false}};
    case 5: return {{"Left", false}, {"Right", true}};
    // The centre mast uses the right entries here because it is second, but the left entries in
    // the next case, where it comes first.
    case 6: return {{"Left", false}, {"Centre", true}};
    case 7: return {{"Centre", false}, {"Right", true}};
    // For other codes no side is known, so a bolt hole is still listed but without mast values.
    default: return {};
  }
}

void GatherBoltHoles(SDiagnosticsFacts& f) {
  const CRegistry* registry = GetRegistry();
  // There is one height reference for the whole machine, so it is read once and repeated for each
  // hole.
  const int reference = ReadByte(ESection::eDimensions, D::KJ205MeasureupMethod);
  for (int position = 0; position < D::kBoltHoleCount; ++position) {
    // The registry numbers holes from 1 and the settings arrays from 0: position 0 asks about hole
    // 1 and reads element 0. Without a registry no hole is listed.
    if (!registry || !registry->IsBoltHoleDefined(position + 1)) continue;
    SDiagnosticsBoltHole hole;
    hole.m_position = position;
    hole.m_heightReference = reference;
    // Kept optional, so a hole without a linked offset differs from one whose offset is 0.
    hole.m_linkedOffset = Optional(ReadDouble(ESection::eDimensions, D::LinkedCalibrationOffset_n[position]));
    for (const SMountedSide& side : MountedSides(f.m_mastMounting)) {
      const bool right = side.m_bRightEntries;
      // The lean angles have centre arrays of their own, so the name is tested before the left or
      // right choice. The distances have none: with mounting 7 the centre mast takes its lean from
      // the centre arrays and its distances from the left ones.
      const bool centre = std::string(side.m_name) == "Centre";
      // Takes the whole array and picks the element for the current hole, so the calls below
      // differ only in the array they name.
      auto read = [&](const CRegEntryID* ids) {
        return ZeroIfAbsent(ReadDouble(ESection::eDimensions, ids[position]));
      };
      SDiagnosticsMastSide s;
      s.m_side = side.m_name;
      s.m_leanIn = read(centre  ? D::CenterUW755LeanInFromBladeTip_n
                        : right ? D::RightUW755LeanInFromBladeTip_n
                                : D::LeftUW755LeanInFromBladeTip_n);
      s.m_leanBack = read(centre ? D::CenterUW755LeanBack_n : right ? D::RightUW755LeanBack_n : D::LeftUW755LeanBack_n);
      s.m_back = read(right ? D::RightAntennaBackFromCuttingEdgeBolts_n : D::LeftAntennaBackFromCuttingEdgeBolts_n);
      s.m_above = read(right ? D::RightMastTopHeightAboveBolts_n : D::LeftMastTopHeightAboveBolts_n);
      s.m_in = read(right ? D::RightAntennaInFromBladeTip_n : D::LeftAntennaInFromBladeTip_n);
      hole.m_sides.push_back(s);
    }
    f.m_boltHoles.push_back(hole);
  }
}

// Works on element 0 of the same arrays that GatherBoltHoles walks hole by hole.
void GatherMastMeasureup(SDiagnosticsFacts& f) {
  auto read = [](const CRegEntryID& id) { return ReadDouble(ESection::eDimensions, id); };
  f.m_mastHeightReference = ReadByte(ESection::eDimensions, D::KJ205MeasureupMethod);
  f.m_mastMountingName = GetMountingLocationText(ReadByte(ESection::eDimensions, D::MastMountingLocation));
  // Absent lean angles are written as zero, while the mast distances further down stay optional.
  f.m_leftLeanIn = ZeroIfAbsent(read(D::LeftUW755LeanInFromBladeTip_n[0]));
  f.m_leftLeanBack = ZeroIfAbsent(read(D::LeftUW755LeanBack_n[0]));
  f.m_rightLeanIn = ZeroIfAbsent(read(D::RightUW755LeanInFromBladeTip_n[0]));
  f.m_rightLeanBack = ZeroIfAbsent(read(D::RightUW755LeanBack_n[0]));
  f.m_bVariableBladeAngle = ReadBool(ESection::eDimensions, D::VariableBladeAngle);
  // The three elements are back, height above and in from the tip; the right mast and the centre
  // antenna use the same order.
  f.m_leftMast[0] = Optional(read(D::LeftAntennaBackFromCuttingEdgeBolts_n[0]));
  f.m_leftMast[1] = Optional(read(D::LeftMastTopHeightAboveBolts_n[0]));
  f.m_leftMast[2] = Optional(read(D::LeftAntennaInFromBladeTip_n[0]));
  f.m_rightMast[0] = Optional(read(D::RightAntennaBackFromCuttingEdgeBolts_n[0]));
  f.m_rightMast[1] = Optional(read(D::RightMastTopHeightAboveBolts_n[0]));
  f.m_rightMast[2] = Optional(read(D::RightAntennaInFromBladeTip_n[0]));
  // A machine without a centre antenna has no such entries: they read as absent.
  f.m_centreAntenna[0] = Optional(read(D::CentreAntennaBackFromCuttingEdgeBolts_1));
  f.m_centreAntenna[1] = Optional(read(D::CentreMastTopHeightAboveBolts_1));
  f.m_centreAntenna[2] = Optional(read(D::CentreAntennaInFromBladeTip_1));
}

void GatherBlade(SDiagnosticsFacts& f) {
  auto read = [](const CRegEntryID& id) { return ZeroIfAbsent(ReadDouble(ESection::eDimensions, id)); };
  // The bolt hole numbers are read for graders only; on dozers and scrapers the two fields keep
  // their defaults.
  if (IsGraderFamilyType(f.m_machineType)) {
    f.m_boltHole = ReadByte(ESection::eDimensions, D::CurrentBoltHole);
    f.m_referenceBoltHole = ReadByte(ESection::eDimensions, D::ReferenceBoltHole);
  }
  f.m_bladeHeight = read(D::BladeHeight);
  f.m_bladeWidth = read(D::BladeWidth);
  // This distance and the A-frame length at the end belong to the controls section, so they bypass
  // the helper, which reads dimensions.
  f.m_valvePivot = ZeroIfAbsent(ReadDouble(ESection::eControls, regid::Controls::ValvePivotDistance));
  f.m_edgeDepth = read(D::CuttingEdgeDepth);
  f.m_edgeAngle = read(D::CuttingEdgeAngle);
  f.m_minBladeToPitch = read(D::MinimumBladeToPitchAngle);
  f.m_bladeWidthTolerance = read(D::BladeWidthTolerance);
  f.m_ripperBack = read(D::RipperBackFromBlade);
  f.m_ripperWidth = read(D::RipperWidth);
  f.m_ripperOffset = read(D::RipperOffset);
  f.m_frontForward = read(D::MachineFrontForwardOfBlade);
  f.m_bodyBack = read(D::MachineBodyBackFromBlade);
  f.m_bTindrell = IsTindrellEnabled();
  f.m_aFrameLength = ZeroIfAbsent(ReadDouble(ESection::eControls, regid::Controls::AFrameDistance));
}

void GatherValveTables(SDiagnosticsFacts& f) {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  // Valve functions of the calibration store: 4 lift or left, 1 tilt or right, 2 auxiliary.
  const bool dozer = IsDozerOrRubberTyreDozerType(f.m_machineType);
  const struct {
    int m_function;
    const char* m_name;
  } tables[] = {{4, dozer ? "Lift" : "Left"}, {1, dozer ? "Tilt" : "Right"}, {2, "Aux"}};
  for (const auto& t : tables) {
    // Created anew for each function, so values from one table cannot carry over into the next.
    CValveCalibrationData record{};
    LONG stamp = 0;
    // A function without a stored calibration is left out altogether, so the file may get fewer
    // than three tables.
    if (!registry->GetValveCalibration(t.m_function, &record, &stamp)) continue;
    SDiagnosticsValveTable table;
    table.m_name = t.m_name;
    table.m_stamp = LocalTime(stamp);
    using V = CValveCalibrationData;
    // Each entry pairs the raise and lower values at the same index: raise speed, raise command,
    // lower speed, lower command.
    for (int i = 0; i < record.GetCount(); ++i)
      table.m_entries.push_back({record.GetSpeed(i, V::kRaise), record.GetCommand(i, V::kRaise),
                                 record.GetSpeed(i, V::kLower), record.GetCommand(i, V::kLower)});
    f.m_valveTables.push_back(table);
  }
}

// The sensor calibration lines of an excavator: the body sensor's offsets, each arm sensor's
// calibration readings with what each says, the arm sensor module's fits with each observation's
// error, and the stick's internal angle DGB. Angles are written in degrees.
class CSensorCalibrationLines {
 public:
  // Only a reference is kept, so the facts must outlive this object, and their device list must be
  // complete before Gather runs.
  explicit CSensorCalibrationLines(const SDiagnosticsFacts& facts) : m_facts(facts) {}

  // Meant to be called once per object: the lines are appended to a member, so a second call would
  // return them twice.
  std::vector<std::string> Gather() {
    const CExcavatorConfiguration config = ReadExcavatorConfiguration();
    const CExcavatorDimensions& d = config.m_dimensions;
    for (const SDiagnosticsDevice& device : m_facts.m_devices) {
      // A body sensor is recognised by a name that holds both words. With no such device the two
      // offset lines are missing, and with several they are repeated under each name.
      if (device.m_name.find("Pitch") == std::string::npos || device.m_name.find("Roll") == std::string::npos) continue;
      Add("%s Pitch Calibration Offset = %.3f", device.m_name.c_str(), Degrees(d.m_dBodyPitchCalibration));
      Add("%s Roll Calibration Offset = %.3f", device.m_name.c_str(), Degrees(d.m_dBodyRollCalibration));
    }
    const bool va = config.m_facts.m_bHasVABoom;
    // One bit per sensor tells whether its readings are inverted: 1 for the boom, 2 for the stick,
    // 4 for the bucket and 8 for the VA boom.
    const unsigned bits = d.m_uInvertBits;
    // The pin distances the position calculation takes for each sensor (the one-piece boom's
    // negated).
    if (va) {
      Sensor(DeviceName({"Boom"}, "Boom"), "Boom", d.m_boomVAObservations, d.AB1, bits & 1);
      Sensor(DeviceName({"VA Boom"}, "VA Boom"), "VA Boom", d.m_vaBoomObservations, d.B1B, bits & 8);
    } else {
      // Only a present length is negated, so an absent one is handed on as kNoValue itself.
      Sensor(DeviceName({"Boom"}, "Boom"), "Boom", d.m_boomObservations, Present(d.AB) ? -d.AB : kNoValue, bits & 1);
    }
    // The arm sensor module is looked for before a separate stick sensor, so its name heads the
    // stick lines when both are listed.
    Sensor(DeviceName({"VZQ Arm Sensors", "Stick"}, "Stick"), "Stick", d.m_stickObservations, d.BG, bits & 2);
    Sensor(DeviceName({"Bucket Tilt", "Bucket"}, "Bucket"), "Bucket", d.m_bucketObservations, d.DF, bits & 4);
    ModuleFits(d);
    Add("Internal Angle DGB = %.15lg degrees", Degrees(InternalAngleDGB(d)));
    return m_lines;
  }

 private:
  // An absent angle is written as 0 degrees; half of kPi gives 90.
  static double Degrees(double radians) { return Present(radians) ? radians * 180.0 / kPi : 0.0; }

  // The attribute lets the compiler check the arguments against the format. It counts from 2
  // because the object itself is argument 1 of a member function.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[1025];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a line at 1024 characters and still ends it with a zero, so a very long device name
    // shortens the line and does not overrun the buffer.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    m_lines.emplace_back(text);
  }

  // The first listed device whose name holds one of the words, tried in order; else the fallback.
  std::string DeviceName(std::initializer_list<const char*> words, const char* fallback) const {
    // The order of the words outranks the order of the devices: for "Bucket Tilt" then "Bucket", a
    // device named "Bucket Tilt" wins even if a plain "Bucket" is listed before it.
    for (const char* word : words)
      for (const SDiagnosticsDevice& device : m_facts.m_devices)
        if (device.m_name.find(word) != std::string::npos) return device.m_name;
    return fallback;
  }

  void Sensor(const std::string& device, const char* member, const CKV655CalibrationObservations& readings,
              double pinDistance, bool invert) {
    double angle = 0;
    std::vector<double> perReading;
    const int count = static_cast<int>(readings.m_observations.size());
    // A successful calculation must leave one angle per reading in perReading, because the loop
    // below indexes it up to count. On failure a single line is written for the sensor.
    if (!kv655::ComputeCalibrationAngle(readings, pinDistance, invert, nullptr, &angle, &perReading)) {
      Add("%s %s Has No Calibration Data", device.c_str(), member);
      return;
    }
    const double calibration = WrapAngle(angle, 0);
    // Near zero the readings' angles are written half a turn on, away from the wrap at 0.
    const double shift = calibration < kPi / 4 || calibration > 7 * kPi / 4 ? kPi : 0.0;
    // The one-piece boom's length arrives negated for the calculation, so the sign is removed for
    // display.
    Add("%s %s Calibration (%d Readings, %s Length = %.3fm)", device.c_str(), member, count, member,
        std::fabs(pinDistance));
    for (int i = 0; i < count; ++i) {
      const CKV655Observation& o = readings.m_observations[i];
      double offset = kv655::ReadingAngle(o);
      // Readings above the marker carry an added offset, which is taken off before the angle is
      // written in degrees.
      if (offset > kv655::kExtendedMarker) offset -= kv655::kExtendedOffset;
      char text[64];
      // With a calibration of 1 degree, reading angles of 359.5 and 2 degrees are written as 179.5
      // and 182, so they visibly lie close together. The closing line with the sensor's
      // calibration is not shifted.
      std::snprintf(text, sizeof text, "%.7f", WrapAngle(perReading[i] + shift, 0) * 180.0 / kPi);
      Add("%s %s Offset Degrees %d of %d: %.7f Height Difference: %.3fm Calibration Angle: %s", device.c_str(), member,
          i + 1, count, offset * 180.0 / kPi, kv655::ReadingHeight(o), text);
    }
    Add("%s Sensor Calibration Angle Degrees = %.7f", member, calibration * 180.0 / kPi);
  }

  // Writes three blocks in a fixed order: boom, stick, bucket. Each has a heading, one line per
  // observation and the fitted offset, or a single line saying that there is no calibration data.
  void ModuleFits(const CExcavatorDimensions& d) {
    const std::string device = DeviceName({"VZQ Arm Sensors"}, "VZQ Arm Sensors");
    const char* name = device.c_str();
    // Shared by the three fits; each block reads it only after its own calculation has succeeded,
    // so a value from the previous fit is not printed.
    double offset = kNoValue;
    const CArmModuleObservations& boom = d.m_moduleBoomObservations;
    if (!boom.empty() && n7w3::ComputeBoomOffset(boom, d.AB, &offset)) {
      const int n = static_cast<int>(boom.size());
      Add("%s - %s Calibration (%d Readings, Boom Length %.3fm)", name, "Boom", n, d.AB);
      // The error is what remains for this observation once the fitted offset is applied, so one
      // poor reading stands out from the rest.
      for (int i = 0; i < n; ++i)
        Add("%s - %s Observation %d of %d: %.7f Height Difference: %.3fm Body Pitch: %.3f degrees Error: %.2lf degrees",
            name, "Boom", i + 1, n, Degrees(boom[i].m_dReading), boom[i].m_dHeight, Degrees(boom[i].m_dBodyPitch),
            n7w3::BoomResidual(boom[i], d.AB, offset));
      Add("%s Sensor Calibration Angle Degrees = %.7f", "Boom", Degrees(offset));
    } else {
      Add("%s %s Has No Calibration Data", name, "Boom");
    }
    const CArmModuleObservations& stick = d.m_moduleStickObservations;
    // The stick fit needs the boom length as well as its own, because its observations are
    // distances between pins and not heights.
    if (!stick.empty() && n7w3::ComputeStickOffset(stick, d.AB, d.BG, &offset)) {
      const int n = static_cast<int>(stick.size());
      Add("%s - %s Calibration (%d Readings, Boom Length %.3fm, Stick Length %.3fm)", name, "Stick", n, d.AB, d.BG);
      for (int i = 0; i < n; ++i)
        Add("%s - %s Observation %d of %d: %.7f Distance Between Pins: %.3fm Error: %.2lf degrees", name, "Stick",
            i + 1, n, Degrees(stick[i].m_dReading), stick[i].m_dHeight,
            n7w3::StickResidual(stick[i], d.AB, d.BG, offset));
      Add("%s Sensor Calibration Angle Degrees = %.7f", "Stick", Degrees(offset));
    } else {
      Add("%s %s Has No Calibration Data", name, "Stick");
    }
    // The bucket ram's longest length, as the calibration and the position calculation take it.
    const double maximum = Present(d.CD) && Present(d.DF) ? d.CD + d.DF : kNoValue;
    const CArmModuleObservations& bucket = d.m_moduleBucketObservations;
    if (!bucket.empty() && n7w3::ComputeBucketOffset(bucket, maximum, &offset)) {
      const int n = static_cast<int>(bucket.size());
      Add("%s - %s Calibration (%d Readings, Max Ram Length %.3fm)", name, "Bucket", n, maximum);
      // The bucket fit works on the length of the ram, so its readings are not converted to
      // degrees, and the error and the offset are in metres.
      for (int i = 0; i < n; ++i)
        Add("%s - %s Observation %d of %d: %.7f Distance Between Pins: %.3fm Error: %.3lfm", name, "Bucket", i + 1, n,
            bucket[i].m_dReading, bucket[i].m_dHeight, n7w3::BucketResidual(bucket[i], offset));
      Add("%s Sensor Calibration Length Offset = %.3fm", "Bucket", offset);
    } else {
      Add("%s %s Has No Calibration Data", name, "Bucket");
    }
  }

  // The stick's internal angle DGB from the calibration bucket's measure-up, as the position
  // calculation fixes it; its standing value when the measure-up cannot give one.
  static double InternalAngleDGB(const CExcavatorDimensions& d) {
    // Gives the angle between sides p and q, opposite side x. A zero-length side next to the angle
    // leaves it undefined, so that case counts as absent too.
    auto angle = [](double x, double p, double q) {
      if (!Present(x) || !Present(p) || !Present(q) || p * q == 0) return kNoValue;
      return SolveTriangleAngle(x, p, q, 0.0);
    };
    // The first three parts are angles at the pin G, taken from triangles BGJ, FGH and DFG. The
    // fourth is the small angle made by the HG extension over GJ; the ratio is checked first
    // because asin has no result beyond 1.
    const double parts[] = {angle(d.BJCalibration, d.BG, d.GJCalibration),
                            angle(d.FH, d.HGCalibration, d.FGCalibration), angle(d.DF, d.FGCalibration, d.DG),
                            Present(d.HGExtension) && Present(d.GJCalibration) && d.GJCalibration != 0 &&
                                    std::fabs(d.HGExtension / d.GJCalibration) <= 1
                                ? std::asin(d.HGExtension / d.GJCalibration)
                                : kNoValue};
    // The angles around G fill a full turn, so DGB is what the other parts leave over. With parts
    // of 100, 40, 60 and 5 degrees plus this quarter turn, the sum is 295 and DGB is 65.
    double sum = kPi / 2;
    for (double part : parts) {
      // One missing part is enough to fall back on the default, since a partial sum would give a
      // wrong angle.
      if (!Present(part)) return CExcavatorMachinePositionCalculator::kDefaultDGB;
      sum += part;
    }
    return WrapAngle(2 * kPi - sum, 0);
  }

  const SDiagnosticsFacts& m_facts;
  std::vector<std::string> m_lines;
};

void GatherExcavator(SDiagnosticsFacts& f) {
  // Completes the settings path, so hex("MachineWidth") reads Machine.Dimensions.Hex.MachineWidth;
  // an absent value becomes zero.
  auto hex = [](const char* name) {
    return ZeroIfAbsent(ReadStoreDouble(std::string("Machine.Dimensions.Hex.") + name));
  };
  // The settings hold an invert flag while the facts say whether the sensor is on the right, so
  // all three values are negated.
  f.m_boomRight = !ReadBool(ESection::eDimensions, D::BoomCalibrateInvert);
  f.m_vaBoomRight = !ReadBool(ESection::eDimensions, D::VABoomCalibrateInvert);
  f.m_stickRight = !ReadBool(ESection::eDimensions, D::kStickCalibrateInvert);
  f.m_bLaserCatcher = ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0;
  f.m_bCatcherUp = ReadBool(ESection::eDimensions, D::ExcavatorLaserCatcherInvert);
  f.m_bVABoom = IsExcavatorVABoom();
  // Read once, for the GI length in the list below and for marking the current bucket further
  // down.
  const CExcavatorBucket current = GetCurrentExcavatorBucket();
  // In the order of the file's lines.
  f.m_excavatorLengths = {hex("BoomPivotLateralOffset"), hex("BoomPivotReachOffset")};
  // The lengths are known by position alone. A VA boom adds two lengths in place of one, giving 18
  // entries and not 17, so later positions move by one and a reader needs m_bVABoom to place them.
  if (f.m_bVABoom) {
    f.m_excavatorLengths.push_back(hex("BoomLength_AB1"));
    f.m_excavatorLengths.push_back(hex("BoomLength_B1B"));
  } else {
    f.m_excavatorLengths.push_back(hex("BoomLength_AB"));
  }
  // The GI length comes from the current bucket and not from a machine dimension, but it has to
  // keep its place between the two calibration bucket lengths.
  for (double length : {hex("StickLength_BG"), hex("ControlLength3_DG"), hex("ControlLength2_DF"), hex("LinkLength_FH"),
                        hex("StickBucket_HG_ForCalibrationBucket"), ZeroIfAbsent(current.LengthGI()),
                        hex("BucketLength_GJ_ForCalibrationBucket"), hex("BJ_WithCalibrationBucket"),
                        hex("ControlLength4_FGCalibration"), hex("LaserCatcherLength_BL"), hex("LaserCatcherLength_LM"),
                        hex("MachineWidth"), hex("BoomPivotHeight_BC"), hex("RangePoleHeight")})
    f.m_excavatorLengths.push_back(length);
  // Left and right points alternate, and the index is carried over to m_points, so reordering this
  // table would relabel the points.
  const CRegEntryID* points[10] = {&D::LeftMeasureupMast,
                                   &D::RightMeasureupMast,
                                   &D::LeftMeasureupMastOffset,
                                   &D::RightMeasureupMastOffset,
                                   &D::LeftMeasureupBucketTipCentre,
                                   &D::RightMeasureupBucketTipCentre,
                                   &D::LeftMeasureupBoomPivotRHS,
                                   &D::RightMeasureupBoomPivotRHS,
                                   &D::LeftMeasureupCentreOfRotation,
                                   &D::RightMeasureupCentreOfRotation};
  for (int i = 0; i < 10; ++i) {
    const C3DCoord p = ReadCoord(ESection::eDimensions, *points[i]);
    f.m_points[i] = SDiagnosticsPoint{p.x, p.y, p.z};
  }
  for (const std::string& name : store::ListChildKeyNames(store::GetAppSettings(), CExcavatorBucket::kBucketsPath)) {
    // The bucket's settings path is the common path, a dot and the child key's name.
    const CExcavatorBucket bucket(std::string(CExcavatorBucket::kBucketsPath) + "." + name, name);
    const CExcavatorBucketValues v = bucket.GetValues();
    SDiagnosticsBucket b;
    b.m_name = name;
    // Compares full paths, so a bucket is not taken for the current one just because its
    // measurements are equal.
    b.m_bCurrent = bucket.GetPath() == current.GetPath();
    // The file's letters do not follow the order of the pins: B is GH, C is GI and A is GJ.
    b.m_lengthB = ZeroIfAbsent(v.LengthGH);
    b.m_lengthC = ZeroIfAbsent(v.LengthGI);
    b.m_lengthA = ZeroIfAbsent(v.LengthGJ);
    b.m_width = ZeroIfAbsent(v.Width);
    // These three stay optional, so a bucket without them is not shown with zero lengths.
    b.m_jk = Optional(v.Length_jk);
    b.m_gi = Optional(v.Length_Gi);
    b.m_gj = Optional(v.Length_Gj);
    // Stored styles: 0 on the quick hitch, 1 on the bucket, 2 none; the file's: 0 none, 1 on
    // the bucket, 2 on the quick hitch.
    b.m_tiltStyle = v.TiltMechanismStyle == 0 ? 2 : v.TiltMechanismStyle == 1 ? 1 : 0;
    b.m_tiltAxisAdjustment = ZeroIfAbsent(v.TiltAxisAngleAdjustment);
    b.m_tiltCalibration = ZeroIfAbsent(v.TiltCalibration);
    b.m_bNegateRoll = v.NegateRollSensorReadings;
    b.m_bOffsetRoll = v.OffsetRollSensorReadings;
    f.m_buckets.push_back(b);
  }
  for (const std::string& name : ListProfileNames()) {
    C2DHexProfile profile(name);
    // A profile that cannot be loaded is skipped, and the remaining ones are still listed.
    if (!C2DHexProfile::LoadProfile(GetProfileFileName(name), profile)) continue;
    SDiagnosticsProfile p;
    p.m_name = name;
    for (const CProfileVector& piece : profile.GetPieces()) p.m_steps.emplace_back(piece.x, piece.y);
    f.m_profiles.push_back(p);
  }
  // Depends on the device names gathered by GatherMachine. The lines are built in the helper's own
  // list before being assigned, so reading the facts while filling them causes no conflict.
  f.m_sensorCalibrationLines = CSensorCalibrationLines(f).Gather();
}

void GatherRadio(SDiagnosticsFacts& f) {
  namespace R = regid::Radio;
  f.m_channel450 = ReadByte(ESection::eRadio, R::X450MHzGPSRadioChannel);
  // A radio the machine's settings do not hold is "Not Present".
  auto number = [](const CRegEntryID& id) {
    // Asks first whether the entry exists, so a stored network number 0 stays distinct from a
    // radio that is not there.
    return HasSettingsEntry(ESection::eRadio, id) ? std::optional<int>(ReadByte(ESection::eRadio, id)) : std::nullopt;
  };
  f.m_network900 = number(R::X900MHzGPSNetworkNumber);
  f.m_gps2400 = number(R::X2400MHzGPSNetworkNumber);
  f.m_zwj2400 = number(R::X2400MHzQWKNetworkNumber);
}

}  // namespace

std::string RequestGNCDiagnosticText() {
  constexpr DWORD kRequestTimeoutMs = 10000;
  constexpr DWORD kWaitMs = 1000;
  // The calling thread waits here with a limit of 1000 ms, a tenth of the timeout given to the
  // request itself. The response is held in a local because text points into it.
  const std::shared_ptr<const CResponse> response = SendRequestAndWait(
      std::make_shared<CRequest>(inner_manager::kDiagnosticTextRequest, 0, kRequestTimeoutMs), kWaitMs);
  // The cast gives null both for a missing response and for one of another type, so either case
  // ends as empty text.
  const auto* text = dynamic_cast<const CStringDiagnosticResponse*>(response.get());
  return text ? text->m_strText : std::string();
}

// The diagnostics file's facts that the program's settings, devices and latest messages hold.
SDiagnosticsFacts GatherProgramDiagnosticsFacts(const std::function<std::string()>& gncText) {
  SDiagnosticsFacts f;
  // Set before any helper runs, because several of them read the type from the facts to choose
  // keys, names or fields.
  f.m_machineType = ReadMachineType();
  const int t = f.m_machineType;
  const std::shared_ptr<const CMachinePosition> position = KeepLatestMessage::GetLatest<CMachinePosition>(0).Get();
  // These three run for every machine type and come first, since the helpers for particular types
  // use the mounting and the devices they store.
  GatherSystem(f);
  GatherMachine(f);
  GatherStatus(f, position);
  if (IsGraderFamilyType(t)) GatherBoltHoles(f);
  // The family tests overlap on purpose: a scraper type gets mast and blade facts but no valve
  // tables, a dozer type gets all three, and a grader type has its masts described by bolt hole
  // instead.
  if (IsDozerOrRubberTyreDozerType(t) || IsScraperFamilyType(t)) GatherMastMeasureup(f);
  if (IsDozerOrRubberTyreDozerType(t) || IsGraderFamilyType(t) || IsScraperFamilyType(t)) GatherBlade(f);
  if (IsDozerOrRubberTyreDozerType(t) || IsGraderFamilyType(t)) GatherValveTables(f);
  if (IsExcavatorFamilyType(t)) GatherExcavator(f);
  // The times are read as LONG and then converted one by one, because the facts store plain
  // integers.
  LONG minutes[5] = {0, 0, 0, 0, 0};
  ReadOperatingHours(&minutes[0], &minutes[1], &minutes[2], &minutes[3], &minutes[4]);
  for (int i = 0; i < 5; ++i) f.m_minutes[i] = static_cast<int>(minutes[i]);
  // Without a position message the focus point keeps its default. The reference inside stays valid
  // because the local shared pointer holds the message.
  if (position) {
    const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
    f.m_focus = SDiagnosticsPoint{focus.x, focus.y, focus.z};
  }
  GatherRadio(f);
  // An empty function leaves the text blank; a caller can use that to gather the facts without a
  // request to the devices.
  if (gncText) f.m_gncText = gncText();
  return f;
}

// The usual form, which may block for the length of the request's wait.
SDiagnosticsFacts GatherProgramDiagnosticsFacts() { return GatherProgramDiagnosticsFacts(RequestGNCDiagnosticText); }

// The settings functions below keep the raw machine pointer and use it without a null test, so it
// must be a real key that outlives the connection.
std::shared_ptr<CThreadedModule> CreateMachineConnection(HANDLE startEvent, CKelvorRegKey* machine) {
  namespace MA = regid::MachineApplication;
  SZOLKConnectionSources s;
  s.m_isRadioType1 = [] { return IsWirelessCommsRadioType1(); };
  s.m_rootFolder = [] { return GetRootFolder(); };
  // Worked out again at each call, whereas the log folder on the next line is fixed when the
  // connection is created.
  s.m_dataRoot = [] { return host::MapPath(GetRootFolder()); };
  s.m_logFolder = host::MapPath(GetRootFolder());
  s.m_pingFacts = [] {
    SZOLKPingFacts facts;
    facts.m_controlBoxType = GetControlBoxType();
    facts.m_serial = GetControlBoxSerial().m_strSerial;
    // The box type and serial are filled in even when there is no current machine; the name and
    // type code then keep their defaults.
    if (std::shared_ptr<const CMachine> current = GetMachine()) {
      facts.m_machineName = current->m_strMachineName;
      // The type code has one byte in the ping facts, so only the low 8 bits of the machine type
      // are kept.
      facts.m_machineTypeCode = static_cast<uint8_t>(current->m_nMachineType);
    }
    return facts;
  };
  s.m_position = [] {
    SZOLKConnectionSources::SPositionSnapshot snapshot;
    // May be null when no position has arrived, so users of the snapshot have to test it.
    snapshot.m_pPosition = KeepLatestMessage::GetLatest<CMachinePosition>(0).Get();
    snapshot.m_bAutoControl = QueryControlsState(3) != 0;
    if (std::shared_ptr<const CGPSInfo> gps = KeepLatestMessage::GetLatest<CGPSInfo>(0).Get()) {
      // The second receiver's byte is used when the blade focus is 1; another focus, or no
      // position at all, selects the first. With no GPS message the byte keeps its default.
      const bool second = snapshot.m_pPosition && snapshot.m_pPosition->m_nBladeFocus == 1;
      snapshot.m_receiverByte = second ? gps->m_bSecondDiagnosticsByte : gps->m_bFirstDiagnosticsByte;
    }
    return snapshot;
  };
  s.m_designFolderName = [] { return GetDesignFolderName(false); };
  // The settings hold 32-bit values, and the port, flags and interval keep the low 16 bits: a
  // stored 65616 would be read as port 80.
  s.m_readSettings = [machine](uint32_t* address, uint16_t* port, uint16_t* flags, uint16_t* interval) {
    *address = machine->GetULong(MA::PoguCommsIPAddress);
    *port = static_cast<uint16_t>(machine->GetULong(MA::PoguCommsPortNum));
    *flags = static_cast<uint16_t>(machine->GetULong(MA::WirelessPositionReportFlag));
    *interval = static_cast<uint16_t>(machine->GetULong(MA::WirelessPositionReportInterval));
  };
  // Stores the address and port in the same two entries that m_readSettings takes them from, so
  // both functions must change together.
  s.m_writeOffice = [machine](uint32_t address, uint16_t port) {
    machine->SetULong(MA::PoguCommsIPAddress, address, eLogNever);
    machine->SetULong(MA::PoguCommsPortNum, port, eLogNever);
  };
  // The counterpart for the report flags and interval; it leaves the office address and port
  // untouched.
  s.m_writeReports = [machine](uint16_t flags, uint16_t interval) {
    machine->SetULong(MA::WirelessPositionReportFlag, flags, eLogNever);
    machine->SetULong(MA::WirelessPositionReportInterval, interval, eLogNever);
  };
  // The functions are moved into the connection, so s must not be used after this line.
  return std::make_shared<CZOLKMachineConnection>(startEvent, std::move(s));
}
