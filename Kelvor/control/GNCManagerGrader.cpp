/*
 * Links a grader's blade to the control engine. Construction reads the dimensions into the machine
 * definition; configuring the valves then registers the two lifts, and the sideshift when wanted,
 * as engine actuators and ties them to valve channels by shared identifiers. A request for
 * automatic control is cut down to the axes that have valve calibration, and the outcome goes to
 * the controls state. The resulting set of automatic sides is published to the engine after each
 * request and after each valve configuration.
 */
#include "Kelvor/control/GNCManagerGrader.h"

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/DimensionConverter.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr size_t kGeometryBladeWidth = 6;
// A smaller A-frame distance is none: the blade's position cannot be worked out from the frame.
constexpr double kNoAFrameDistance = 1e-9;
constexpr int kInvalidMachineDimensions = 10;

// A missing controls section reads as 0.0. That counts as no A-frame distance, and as a pivot
// distance it puts both lifts at position 0.
double ReadControlsDouble(const CRegEntryID& id) {
  return GetSectionKey(ESection::eControls) ? ReadDouble(ESection::eControls, id) : 0.0;
}

// An axis counts as present only when its channels bring at least one calibration entry; the
// record is thrown away afterwards.
bool HasChannels(int mask) {
  GNC::CActuatorRecord record;
  ReadValveChannels(mask, false, record);
  return !record.m_vecCalibration.empty();
}

}  // namespace

// The three identifiers are drawn once and kept for the manager's life, which lets a later valve
// configuration find and remove the actuators of an earlier one.
CGNCManager_Grader::CGNCManager_Grader(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                       CGNCDevices* devices)
    : CGNCManagerBase(ioManager, stack, devices),
      m_nLeftLiftId(GNC::NextIdentifier()),
      m_nRightLiftId(GNC::NextIdentifier()),
      m_nSideshiftId(GNC::NextIdentifier()) {
  const double aFrame = ReadControlsDouble(regid::Controls::AFrameDistance);
  auto definition = std::make_unique<GNC::CMachineDefinitionBladeGrader>();
  definition->m_dAFrameDistance = aFrame;
  CGraderStandardDimensionConverter converter;
  converter.ConvertDimensionsToRecord(&m_adBladeGeometry);
  int status = converter.GetStatus();
  // This replaces the converter's own status, but only for the type eGrader; other machine types
  // keep what the converter reported.
  if (ReadMachineType() == eGrader && aFrame <= kNoAFrameDistance) status = kInvalidMachineDimensions;
  SetSensorStatus(0, status);
  definition->m_dBladeWidth = m_adBladeGeometry[kGeometryBladeWidth];
  m_pMachineDefinition = std::move(definition);
}

CGNCManager_Grader::~CGNCManager_Grader() = default;

// The cast holds because the constructor stores exactly this type; storing another definition type
// would make it undefined behaviour.
GNC::CMachineDefinitionBladeGrader& CGNCManager_Grader::GetGraderDefinition() const {
  return static_cast<GNC::CMachineDefinitionBladeGrader&>(*m_pMachineDefinition);
}

bool CGNCManager_Grader::IsSideshiftWanted() { return IsAutoControlActive() && Is3DSystem(); }

CGNCManager_Grader::CAvailability CGNCManager_Grader::ReadAvailability() const {
  CAvailability availability;
  availability.m_bLeft = HasChannels(static_cast<int>(kLeftLiftBit));
  availability.m_bRight = HasChannels(static_cast<int>(kRightLiftBit));
  availability.m_bSideshift = HasChannels(static_cast<int>(kSideshiftBit));
  availability.m_bSideshiftWanted = IsSideshiftWanted();
  return availability;
}

CGNCManager_Grader::CAvailabilityResult CGNCManager_Grader::ChooseAvailability(const CAvailability& a, unsigned bits) {
  // Sideshift valves count only when sideshift is wanted, so with no lift valves and sideshift not
  // wanted, no bit is left.
  if (!a.m_bLeft && !a.m_bRight && (!a.m_bSideshift || !a.m_bSideshiftWanted)) return {0, kModeNoValves};
  struct CAxis {
    bool present;
    unsigned bit;
    int code;
  };
  // The order sets which missing axis is reported: with both lifts missing and requested, the code
  // is kModeNoLeftLift, yet both bits are cleared.
  const CAxis axes[] = {{a.m_bLeft, kLeftLiftBit, kModeNoLeftLift},
                        {a.m_bRight, kRightLiftBit, kModeNoRightLift},
                        {a.m_bSideshift, kSideshiftBit, kModeNoSideshift}};
  CAvailabilityResult result{bits, kModeAllValves};
  for (const CAxis& axis : axes) {
    // A missing axis that was not requested changes neither the bits nor the code.
    if (axis.present || !(bits & axis.bit)) continue;
    // Every axis without valves leaves automatic; the controls state hears of the first.
    result.m_uBits &= ~axis.bit;
    if (result.m_nCode == kModeAllValves) result.m_nCode = axis.code;
  }
  return result;
}

unsigned CGNCManager_Grader::CheckValveAvailability(unsigned bits) {
  // With no automatic controls the bits pass unchanged, and neither the mode nor the controls
  // state is updated.
  if (GetAutoControlsState(0) == 0) return bits;
  const CAvailabilityResult result = ChooseAvailability(ReadAvailability(), bits);
  m_nControlsMode = result.m_nCode;
  if (CControlsStateInterface* controls = GetControls()) controls->SetValveCalibrationState(result.m_nCode);
  return result.m_uBits;
}

void CGNCManager_Grader::OnFirstManager() {
  const unsigned configured = GetAutoControlsState(0);
  if (configured == 0) return;
  CGNCStoreValveCal store;
  for (unsigned mask : {kLeftLiftBit, kRightLiftBit, kSideshiftBit})
    if ((configured & mask) && HasChannels(static_cast<int>(mask))) store.LogTable(static_cast<int>(mask));
}

void CGNCManager_Grader::SetAutoState(unsigned stateBits) {
  // Clearing the request before the check takes all three axes out of automatic, while the valve
  // state is still reported.
  if (m_bDeviationInterlock) stateBits = 0;
  stateBits = CheckValveAvailability(stateBits);
  // Only these three flags are rebuilt; any other flag in m_nAutoSides is kept.
  m_nAutoSides &= ~(kLeftLiftInAuto | kRightLiftInAuto | kSideshiftInAuto);
  if (stateBits & kLeftLiftBit) m_nAutoSides |= kLeftLiftInAuto;
  if (stateBits & kRightLiftBit) m_nAutoSides |= kRightLiftInAuto;
  if (stateBits & kSideshiftBit) m_nAutoSides |= kSideshiftInAuto;
  PublishAutoSides();
}

void CGNCManager_Grader::ConfigureValves() {
  // Removing first matters most for the sideshift, which is not added again below when it is no
  // longer wanted and would otherwise stay in the set.
  GNC::RemoveActuator(m_bladeSet, m_nLeftLiftId);
  GNC::RemoveActuator(m_bladeSet, m_nRightLiftId);
  GNC::RemoveActuator(m_bladeSet, m_nSideshiftId);
  const double pivot = ReadControlsDouble(regid::Controls::ValvePivotDistance);
  // The lifts sit symmetrically about the middle: a pivot distance of 2.0 gives -1.0 for the left
  // and 1.0 for the right.
  GNC::CActuatorRecord left{m_nLeftLiftId, GNC::eActuatorLift, {-pivot / 2.0, 0.0, 0.0}, {}};
  GNC::CActuatorRecord right{m_nRightLiftId, GNC::eActuatorLift, {pivot / 2.0, 0.0, 0.0}, {}};
  GNC::CActuatorRecord sideshift{m_nSideshiftId, GNC::eActuatorLift, {0.0, 0.0, 0.0}, {}};
  ReadValveChannels(static_cast<int>(kLeftLiftBit), false, left);
  ReadValveChannels(static_cast<int>(kRightLiftBit), false, right);
  ReadValveChannels(static_cast<int>(kSideshiftBit), false, sideshift);
  const bool sideshiftWanted = IsSideshiftWanted();
  GNC::AddActuator(m_bladeSet, left);
  GNC::AddActuator(m_bladeSet, right);
  if (sideshiftWanted) GNC::AddActuator(m_bladeSet, sideshift);
  // Called for its report alone. With no bits requested, the code can only be kModeNoValves or
  // kModeAllValves.
  CheckValveAvailability(0);
  const CGNCValveDriveOutput::CChannelList main{{1, m_nLeftLiftId, 0, 0}, {2, m_nRightLiftId, 0, 0}};
  const CGNCValveDriveOutput::CChannelList aux{{3, m_nSideshiftId, 0, 0}};
  CGNCValveDriveOutput::CChannelList all = main;
  if (m_pDevices) m_pDevices->SetValveChannels(main);
  if (sideshiftWanted) {
    if (m_pDevices) m_pDevices->SetAuxValveChannels(aux);
    all.push_back(aux.front());
  }
  // The valve output takes every channel in one list, while the devices get main and auxiliary
  // channels separately. It is set even when there are no devices.
  m_valveOutput.SetChannels(all);
  PublishAutoSides();
}

void CGNCManager_Grader::ConfigureSensors() { HandOverSensorSet(m_bladeSet); }

void CGNCManager_Grader::HandOverSensorSet(const GNC::CImplementRecord& set) const {
  GNC::AddOrReplaceImplement(GetGraderDefinition().m_vecImplements, set);
}

void CGNCManager_Grader::PublishAutoSides() const {
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {static_cast<unsigned>(m_nAutoSides)});
}
