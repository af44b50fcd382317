/*
 * Turns an excavator's settings into the device handlers its position calculator listens to.
 * ReadExcavatorDeviceSetConfig gathers the settings into one struct, and CreateExcavatorDeviceSet
 * runs a short-lived builder over it that appends handlers to the caller's list in a fixed order.
 * The list owns the handlers; the returned links hold raw pointers into it and are good only while
 * the list keeps them. The sensor callbacks are handed over during the build, so they must be
 * filled in beforehand. The used-device queries choose between a total station, one receiver and
 * the dual-mast check.
 */
#include "Kelvor/position/ExcavatorDeviceSet.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SwitchWiring.h"
#include "Kelvor/position/IntegratedHexManager.h"
#include "SharedLib/platform/KeyboardSwitches.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"
#include "devices/handlers/HMBHLEStickDeviceHandler.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/N7W3DeviceHandler.h"
#include "devices/handlers/N9W3DeviceHandler.h"
#include "devices/handlers/ProlecDualAxisDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr unsigned kAnyInstance = ~0u;
// Both arm controllers carry this name in their records; kind and address tell them apart (45 at
// 200 for the N7W3, 46 at 46 for the N9W3).
const char* const kArmControllerName = "Brackentide VZQ Arm Sensors";

void Log(LONG level, const char* format, int value = 0) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, value);
}

CSoftwareVersion None() { return CSoftwareVersion(0, 0, 0); }

// The heading sensor's NAME pattern; any function instance matches.
J1939_NAME HeadingSensorName() {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x86;
  return J1939::MakeName(fields);
}

// Good for one Build: it keeps references to the configuration, callbacks, list and workers, which
// must outlive it, and Build moves the links out.
class CExcavatorSetBuilder {
 public:
  // The stack is dereferenced here, so it must not be null. It is kept as a shared pointer and as
  // a reference because some handler constructors take the one and some the other.
  CExcavatorSetBuilder(const CExcavatorDeviceSetConfig& config, const CExcavatorDeviceSetCallbacks& callbacks,
                       CDeviceHandlerList& list, const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack,
                       CCorrectionWorkers& workers)
      : c(config), cb(callbacks), m_list(list), m_pStack(stack), s(*stack), m_workers(workers) {}

  CExcavatorDeviceSetLinks Build();

 private:
  // Moves the handler into the list, which owns it from then on, and gives back its concrete type
  // so that the caller can keep a typed link.
  template <class T>
  T* Add(std::unique_ptr<T> handler) {
    return AppendHandler(m_list, std::move(handler));
  }
  CDeviceHandlerConnectionInfo Record(int kind, CSoftwareVersion first, CSoftwareVersion second, BYTE address,
                                      const std::string& name, BYTE finalFlag) const {
    return MakeDeviceRecord(c, kind, first, second, address, name, finalFlag);
  }
  // Inside this method cb is the sink passed in and hides the member of the same name. Averaging
  // count, bad-packet switch and timeout are common to the joints; only the filter triple differs.
  std::unique_ptr<CProlecSingleAxisDeviceHandler> SingleAxis(unsigned instance,
                                                             const std::function<void(const CTypicalSensorData&)>& cb,
                                                             const CDeviceHandlerConnectionInfo& info,
                                                             const CJointFilterSettings& filter) const {
    return std::make_unique<CProlecSingleAxisDeviceHandler>(
        s, instance, cb, info, c.m_nTiltMeasurementsToAverage, filter.m_dMaximumDelta, filter.m_dDampingFactor,
        filter.m_dAveragingRatio, c.m_bFilterBadPackets, c.m_dwKV655NoDataTimeoutMs);
  }
  void AddArmSensors();
  void AddStick(bool controller);
  void AddBodySensor();
  void AddPositioning();
  void AddSingleGNSS();
  void AddDualGNSS();
  void AddTotalStation();
  void AddCabRotation();
  CYF735DeviceHandler* AddHeadingSensor();

  const CExcavatorDeviceSetConfig& c;
  const CExcavatorDeviceSetCallbacks& cb;
  CDeviceHandlerList& m_list;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  CJ1939_ControlBoxHandlerStack& s;
  CCorrectionWorkers& m_workers;
  CExcavatorDeviceSetLinks m_links;
};

// The order of the appends is part of the result: boom, stick, bucket, then VA boom or E-stick; or
// the controller followed by the stick. An unknown type adds nothing and logs nothing.
void CExcavatorSetBuilder::AddArmSensors() {
  switch (c.m_nArmSensorType) {
    case 1:
      // The Prolec sensors use distinct powers of two as instances: body 1, boom 2, stick 4, VA
      // boom 8, bucket 16, bucket tilt 32. They share one stack, so a new sensor should not reuse
      // a number.
      Add(SingleAxis(2, cb.onBoomData, Record(36, MinimumVersion(1, 10), MinimumVersion(1, 0), 252, "KV655 - Boom", 0),
                     c.m_boomFilter));
      AddStick(false);
      Add(SingleAxis(16, cb.onBucketData,
                     Record(41, MinimumVersion(1, 10), MinimumVersion(1, 0), 254, "KV655 - Bucket", 0),
                     c.m_bucketFilter));
      // HasVABoom asks for an excavator and HasExtendableStick for a backhoe loader, so at most
      // one of these two blocks runs.
      if (c.HasVABoom())
        Add(SingleAxis(8, cb.onVABoomData,
                       Record(37, MinimumVersion(1, 10), MinimumVersion(1, 0), 249, "KV655 - VA Boom", 0),
                       c.m_vaBoomFilter));
      if (c.HasExtendableStick())
        Add(std::make_unique<CHMBHLEStickDeviceHandler>(
            s, cb.onEStickData,
            Record(72, MinimumVersion(255, 254), MinimumVersion(255, 255), 255, "Helmark E-Stick", 1)));
      break;
    case 2:
      if (c.m_bYSeries) {
        auto* controller = Add(std::make_unique<CN9W3DeviceHandler>(
            s, cb.onArmModuleData,
            Record(46, MinimumVersion(255, 255), MinimumVersion(255, 255), 46, kArmControllerName, 0), 0,
            c.m_nStickPotOnRight, c.Is3DPositioning()));
        m_links.pArmController = controller;
        // Calling an empty std::function throws, so a missing factory is tested for and only
        // logged; the controller stays in the list either way.
        if (cb.makeHexManager)
          m_links.pHexManager = cb.makeHexManager(*controller);
        else
          Log(eTraceInfo, "CIntegratedHexManager: none given - the arm sensors' parameters are not kept in step");
      } else {
        // This branch leaves pArmController and pHexManager null.
        Add(std::make_unique<CN7W3DeviceHandler>(
            m_pStack, cb.onArmModuleData,
            Record(45, MinimumVersion(255, 254), MinimumVersion(255, 255), 200, kArmControllerName, 0), 0,
            c.m_nStickPotOnRight));
      }
      AddStick(true);
      break;
    default: break;
  }
}

// With the arm-sensor controller the stick's sensor serves the laser catcher only: optional.
void CExcavatorSetBuilder::AddStick(bool controller) {
  CDeviceHandlerConnectionInfo info =
      Record(39, MinimumVersion(1, 9), MinimumVersion(1, 0), 253, "KV655 - Stick", controller ? 0 : 1);
  // Must follow Record, which fills the expectation from the configuration: a 2 from there becomes
  // 1 here.
  if (controller) info.m_nExpectation = 1;
  const CJointFilterSettings& f = c.m_stickFilter;
  // One handler serves two sinks, the stick's angle and the laser catcher.
  Add(std::make_unique<CProlecLCDeviceHandler>(s, 4, cb.onStickData, cb.onLaserCatcherData, info,
                                               c.m_nTiltMeasurementsToAverage, f.m_dMaximumDelta, f.m_dDampingFactor,
                                               f.m_dAveragingRatio, c.m_bFilterBadPackets, c.m_dwKV655NoDataTimeoutMs,
                                               c.m_bLaserCatcherInverted));
}

// Whichever handler is made is linked through the common base class. An unknown type leaves
// pBodySensor null.
void CExcavatorSetBuilder::AddBodySensor() {
  switch (c.m_nBodySensor) {
    case 0:
      m_links.pBodySensor = Add(std::make_unique<CProlecDualAxisDeviceHandler>(
          s, 1, cb.onDualAxisBodyData,
          Record(44, MinimumVersion(1, 10), MinimumVersion(1, 0), 245, "KV635 - Pitch/Roll", 0), c.m_bFilterBadPackets,
          c.m_dwKV655NoDataTimeoutMs, c.m_nKV635PitchMeasurementsToAverage, c.m_nKV635RollMeasurementsToAverage,
          c.m_nBodySensorOrientation, c.m_dKV635PitchCalibration, c.m_dKV635RollCalibration, 1, -1));
      break;
    case 1:
      m_links.pBodySensor = Add(std::make_unique<CKV83LindoveDeviceHandler>(
          m_pStack, cb.onBodyPitchData, Record(26, MinimumVersion(1, 54), None(), 9, "KV83 - Pitch", 0),
          c.m_nKV83MeasurementsToAverage, c.m_dKV83CornerFrequency, true));
      break;
    case 2:
      m_links.pBodySensor =
          Add(MakeKV755DeviceHandler(c, s, 1, 32, "KV755 - Machine Roll", cb.onBodyRollData, true, 100, false));
      break;
    case 3:
      m_links.pBodySensor = AddHeadingSensor();
      // Set whether or not rotation guidance is on; bBodyHeading waits for AddCabRotation.
      m_links.bHeadingSensorMapping = true;
      break;
    default: break;
  }
}

// UsesHexSingle3DDevices is also true for total-station codes, hence the inner question, which
// lets the total station win: {26, 16} gives a total station. For {16, 17} it is false and the
// mast configuration decides: dual GNSS on a dual mast, otherwise nothing.
void CExcavatorSetBuilder::AddPositioning() {
  if (UsesHexSingle3DDevices(c.m_usedDevices)) {
    if (UsesHexTotalStationDevices(c.m_usedDevices))
      AddTotalStation();
    else
      AddSingleGNSS();
  } else if (c.IsDualGNSS()) {
    AddDualGNSS();
  }
}

// Looks for a receiver in three steps: a serial source in the list, a CAN receiver's handler in
// the list, and only then a new CAN handler. A receiver that already has a handler therefore gets
// no second one.
void CExcavatorSetBuilder::AddSingleGNSS() {
  m_links.ePositioning = CExcavatorDeviceSetLinks::eSingleGNSS;
  m_links.pSerialGNSS = ConnectSerialGNSSReceiver(m_list, cb.onGNSSData);
  if (m_links.pSerialGNSS) {
    if (auto radio = MakeCorrectionSource(c, s, m_workers, false)) Add(std::move(radio));
    return;
  }
  // Some correction types yield no handler, for instance the NTRIP client, so the result is
  // tested. It is appended ahead of a new receiver handler, which puts the radio first in the
  // list.
  if (auto radio = MakeCorrectionSource(c, s, m_workers, false)) Add(std::move(radio));
  m_links.pMaster = ConnectMasterGNSSReceiver(m_list, cb.onGNSSData);
  if (m_links.pMaster) return;
  const unsigned instance = c.m_nCurrentRightMastType != 0 ? 2 : 1;
  m_links.pMaster =
      Add(std::make_unique<CMasterDessekGPSCANSensorHandler>(s, instance, 1000, cb.onGNSSData, false, true));
}

// Searches as for one receiver, but a serial source stands in for both CAN receivers: the early
// return leaves pMaster and pSlave null.
void CExcavatorSetBuilder::AddDualGNSS() {
  m_links.ePositioning = CExcavatorDeviceSetLinks::eDualGNSS;
  m_links.pSerialGNSS = ConnectSerialGNSSReceiver(m_list, cb.onGNSSData);
  if (m_links.pSerialGNSS) {
    if (auto radio = MakeCorrectionSource(c, s, m_workers, false)) Add(std::move(radio));
    return;
  }
  if (auto radio = MakeCorrectionSource(c, s, m_workers, false)) Add(std::move(radio));
  m_links.pMaster = ConnectMasterGNSSReceiver(m_list, cb.onGNSSData);
  if (!m_links.pMaster)
    m_links.pMaster = Add(std::make_unique<CMasterDessekGPSCANSensorHandler>(s, MasterReceiverInstance(c), 1000,
                                                                             cb.onGNSSData, false, false));
  // Master and slave are looked up separately, so a list that holds only one of them gets just the
  // other made.
  m_links.pSlave = ConnectSlaveGNSSReceiver(m_list, cb.onGNSSData);
  if (!m_links.pSlave)
    m_links.pSlave = Add(std::make_unique<CSlaveDessekGPSCANSensorHandler>(s, 2u, 1000, cb.onGNSSData, false));
}

void CExcavatorSetBuilder::AddTotalStation() {
  // Checked before anything is linked, so a wrong type leaves ePositioning at eNoPositioning and
  // adds no handler.
  if (c.m_nQYJType != 2) {
    Log(eTraceError, "Device configured for QYJ but QYJ sensor type is invalid");
    return;
  }
  m_links.ePositioning = CExcavatorDeviceSetLinks::eTotalStation;
  const CTotalStationLinks links = AddTotalStationSet(c, m_list, s);
  m_links.pTotalStation = links.pTotalStation;
  m_links.pMachineTarget = links.pMachineTarget;
  if (links.pTotalStation) links.pTotalStation->SetDataCallback(cb.onTotalStationData);
}

// Takes for granted that AddBodySensor has run: with body sensor 3 the heading handler already
// exists and is not made again. Without rotation guidance nRotationSensor stays -1.
void CExcavatorSetBuilder::AddCabRotation() {
  if (!c.m_bRotationGuidanceOn) return;
  // Recorded before the value is checked, so an unknown type such as 5 is logged below and still
  // shows in the links.
  m_links.nRotationSensor = c.m_nRotationSensor;
  switch (c.m_nRotationSensor) {
    case 0:
      if (c.m_nBodySensor != 3) AddHeadingSensor();
      if (c.m_nBodySensor == 3) {
        m_links.bBodyHeading = true;
        m_links.bHeadingSensorMapping = true;
      }
      break;
    // Types 1 and 2 need no handler from this set; the links' nRotationSensor is all that tells of
    // them.
    case 1:
    case 2: break;
    default: Log(eTraceFatal, "Wrong cab rotation sensor type: %d", c.m_nRotationSensor); break;
  }
}

// The record comes from the handler class and not from Record, so the configured requirement and
// demonstration mode do not change it.
CYF735DeviceHandler* CExcavatorSetBuilder::AddHeadingSensor() {
  CGrunoSettingsKeys keys;
  keys.Initialise("Machine.YF735.", CYF735DeviceHandler::kDefaultReportingRateMs);
  return Add(std::make_unique<CYF735DeviceHandler>(CYF735DeviceHandler::MakeConnectionInfo(), s, HeadingSensorName(),
                                                   kAnyInstance, keys, cb.onHeadingData, cb.onGyroRates,
                                                   cb.onGyroSlope));
}

// The numbers give each group's place in the list. A plain 2D excavator ends up with boom 0, stick
// 1, bucket 2, body 3 and bucket tilt 4; a group inserted earlier shifts the indexes after it.
CExcavatorDeviceSetLinks CExcavatorSetBuilder::Build() {
  AddArmSensors();  // 1
  AddBodySensor();  // 2
  // 3: the bucket tilt sensor, on every excavator; required only while the bucket tilts.
  Add(SingleAxis(32, cb.onBucketTiltData,
                 Record(42, MinimumVersion(1, 10), MinimumVersion(1, 0), 251, "KV655 - Bucket Tilt", 0),
                 CJointFilterSettings{}));
  AddPositioning();                                                                                    // 4
  if (IsLaserAugmentedSystemType(c.m_nSystemType)) Add(MakeQJ655DeviceHandler(c, s, cb.onLaserData));  // 5
  if (c.m_bKeyboardSwitches)
    Add(std::make_unique<CIOSwitchesDeviceHandler>(nullptr, 0, GetMachineSwitchWiring()));  // 6
  AddCabRotation();                                                                         // 7 and 8
  // A member is not moved implicitly on return, so the move is spelled out; it leaves the
  // builder's links spent.
  return std::move(m_links);
}

bool HasAnyOf(const CDeviceSet& set, int first, int last) {
  for (int code = first; code <= last; ++code)
    if (set.Contains(code)) return true;
  return false;
}

}  // namespace

bool UsesHexTotalStationDevices(const CDeviceSet& used) { return HasAnyOf(used, 22, 26); }

// Count adds up entries and not distinct codes, so {16, 16} is two receivers just like {16, 17}.
// Two or more settle the answer even beside a total station: {22, 16, 17} gives false.
bool UsesHexSingle3DDevices(const CDeviceSet& used) {
  size_t gnss = 0;
  for (int code = 16; code <= 21; ++code) gnss += used.Count(code);
  if (gnss >= 2) return false;
  if (gnss == 1 || HasAnyOf(used, 22, 26)) return true;
  // Reached with no receiver and no total station. Code 53 needs a partner from the list below:
  // {53, 45} is true, {53} and {45} alone are false.
  if (!used.Contains(53)) return false;
  for (int code : {39, 40, 41, 45, 46, 47})
    if (used.Contains(code)) return true;
  return false;
}

// Appends to whatever the list already holds, so a caller who wants a fresh set clears the list
// first.
CExcavatorDeviceSetLinks CreateExcavatorDeviceSet(const CExcavatorDeviceSetConfig& config,
                                                  const CExcavatorDeviceSetCallbacks& callbacks,
                                                  CDeviceHandlerList& list,
                                                  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack,
                                                  CCorrectionWorkers& workers) {
  return CExcavatorSetBuilder(config, callbacks, list, stack, workers).Build();
}

namespace {

// The braces fill CJointFilterSettings by position and all three fields are doubles, so swapped
// arguments would compile unnoticed.
CJointFilterSettings JointFilter(const CRegEntryID& maxDelta, const CRegEntryID& damping, const CRegEntryID& ratio) {
  return {ReadDouble(ESection::eKV655, maxDelta), ReadDouble(ESection::eKV655, damping),
          ReadDouble(ESection::eKV655, ratio)};
}

// A store value equal to kNoValue becomes 0, so that the marker never passes for a calibration
// angle.
double StoreValue(const char* name) {
  const double value = ReadStoreDouble(name);
  return value == kNoValue ? 0 : value;
}

}  // namespace

CExcavatorDeviceSetConfig ReadExcavatorDeviceSetConfig() {
  using namespace regid;
  CExcavatorDeviceSetConfig c;
  // Assigns only the base part: the standard reader fills the shared settings, and the excavator's
  // own fields keep their defaults until they are set below.
  static_cast<CStandardDeviceSetConfig&>(c) = ReadStandardDeviceSetConfig();
  c.m_nArmSensorType = ReadByte(ESection::eDimensions, Dimensions::ArmSensorType);
  c.m_bYSeries = ReadBool(ESection::eDimensions, Dimensions::Y_Series);
  c.m_nBodySensor = ReadByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor);
  c.m_nRotationSensor = ReadByte(ESection::eDimensions, Dimensions::ExcavatorRotationSensor);
  c.m_bRotationGuidanceOn = IsExcavatorRotationGuidanceOn();
  c.m_bLaserCatcherInverted = ReadBool(ESection::eDimensions, Dimensions::ExcavatorLaserCatcherInvert);
  c.m_nVABoomType = ReadStoreInt("Machine.Application.Hex.VABoomType");
  c.m_bHasExtendableStick = ReadBool(ESection::eMachineApplication, MachineApplication::HasExtendableStick);
  c.m_bKeyboardSwitches = HasKeyboardSwitches();
  c.m_nStickPotOnRight = ReadBool(ESection::eDimensions, Dimensions::N7W3StickPotMountedOnRight) ? 1 : 0;
  c.m_bFilterBadPackets = ReadBool(ESection::eKV655, KV655::FilterBadPackets);
  c.m_dwKV655NoDataTimeoutMs = ReadULong(ESection::eKV655, KV655::KV655NoDataTimeout);
  c.m_nTiltMeasurementsToAverage = ReadByte(ESection::eKV655, KV655::TiltMeasurementsToAverage_05Nov2007);
  c.m_boomFilter = JointFilter(KV655::BoomFilterMaxDelta, KV655::BoomFilterDampingFactor_05Nov2007,
                               KV655::BoomFilterAveragingRatio_05Nov2007);
  c.m_stickFilter = JointFilter(KV655::StickFilterMaxDelta, KV655::StickFilterDampingFactor_05Nov2007,
                                KV655::StickFilterAveragingRatio_05Nov2007);
  c.m_bucketFilter = JointFilter(KV655::BucketFilterMaxDelta, KV655::BucketFilterDampingFactor_05Nov2007,
                                 KV655::BucketFilterAveragingRatio_05Nov2007);
  c.m_vaBoomFilter = JointFilter(KV655::VABoomFilterMaxDelta, KV655::VABoomFilterDampingFactor_05Nov2007,
                                 KV655::VABoomFilterAveragingRatio_05Nov2007);
  c.m_nKV635PitchMeasurementsToAverage = ReadByte(ESection::eKV635, KV635::KV635PitchMeasurementsToAverage);
  c.m_nKV635RollMeasurementsToAverage = ReadByte(ESection::eKV635, KV635::KV635RollMeasurementsToAverage);
  c.m_nBodySensorOrientation = ReadStoreInt("Machine.Dimensions.Hex.BodySensorOrientation");
  c.m_dKV635PitchCalibration = StoreValue("Machine.KV635.KV635PitchCalibrationAngle");
  c.m_dKV635RollCalibration = StoreValue("Machine.KV635.KV635RollCalibrationAngle");
  c.m_nKV83MeasurementsToAverage = ReadByte(ESection::eKV83, KV83::MeasurementsToAverage);
  // Read as a whole number and widened to double.
  c.m_dKV83CornerFrequency = ReadULong(ESection::eKV83, KV83::PitchSensorCornerFrequency);
  c.m_usedDevices = GetUsedDevices();
  return c;
}

CExcavatorDeviceParts ReadExcavatorDeviceParts(CDeviceHandlerList* list,
                                               std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  CExcavatorDeviceParts parts;
  parts.pDeviceList = list;
  parts.pStack = std::move(stack);
  parts.config = ReadExcavatorDeviceSetConfig();
  // Only stored here; AddArmSensors is where a factory gets called, and only for an N9W3
  // controller that is already in the list.
  parts.makeHexManager = [](CN9W3DeviceHandler& handler) { return std::make_shared<CIntegratedHexManager>(&handler); };
  return parts;
}
