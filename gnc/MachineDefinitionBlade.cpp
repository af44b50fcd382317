/*
 * Builds the control pipeline of a bladed machine from its sensor and valve records.
 * CreateComponents first reduces the records to m_layout, and the later steps read their
 * configuration numbers from there: the sensor configuration picks the state estimator, the
 * control configuration picks the error and application data calculators, and the actuator
 * arrangement picks the valves. The dozer and grader classes override the steps that differ
 * between the machines. A failing step returns false and may leave the pipeline partly filled, so
 * its contents count only after true.
 */
#include "gnc/MachineDefinitionBlade.h"

#include <cmath>

#include "gnc/ADC_2D.h"
#include "gnc/CEC_2D.h"
#include "gnc/CEC_3D.h"
#include "gnc/Controller2DFactory.h"
#include "gnc/Controller3D.h"
#include "gnc/Engine.h"
#include "gnc/SE_2D_System.h"
#include "gnc/SE_3DBase.h"

namespace GNC {

namespace {

// An absent sensor becomes id 0, so the estimators and calculators below can be built with
// optional sensors.
int IdOf(const CSensorRecord* sensor) { return sensor ? sensor->m_nId : 0; }

}  // namespace

// m_layout is not copied: it holds pointers to sensor and actuator records, and CreateComponents
// fills it again through DescribeBlade before anything reads it.
CMachineDefinitionBlade::CMachineDefinitionBlade(const CMachineDefinitionBlade& other)
    : CMachineDefinition(other), m_vecImplements(other.m_vecImplements), m_dBladeWidth(other.m_dBladeWidth) {}

bool CMachineDefinitionBlade::CreateComponents(CEngine& engine, CPipeline& pipeline) {
  if (!DescribeBlade(m_vecImplements, &m_layout)) {
    engine.Log(CEngine::eLogError, "GNC machine definition has no blade");
    return false;
  }
  for (int& divider : pipeline.m_nDividers) divider = 1;
  // An estimator is required, so a machine without a fitting one stops here, before the other
  // components are made.
  if (!CreateStateEstimator(engine, pipeline)) return false;

  const int cc = m_layout.m_nControlConfiguration;
  // The grader's actuator interfaces share the demand between the lift cylinders by their spacing.
  if (IsGrader() && m_layout.m_nActuatorArrangement != 0 && (cc == 1 || cc == 3 || cc == 4) &&
      !(LiftCylinderSpacing(m_layout) > 0.0)) {
    // The negated comparison also refuses a spacing that is NaN. Control configurations 1, 3 and 4
    // are the ones for which the grader's CreateActuatorInterface asks for a kind other than the
    // generic one.
    engine.Log(CEngine::eLogError, "GNC machine definition: the lift cylinders have no spacing");
    return false;
  }

  pipeline.m_pEstimates3D = std::make_shared<CEstimates3D>();
  pipeline.m_pEstimates3D->AddImplement(1);
  // On 3D machines the estimator writes the poses themselves.
  if (cc == 5)
    pipeline.m_pEstimates = pipeline.m_pEstimates3D;
  else
    pipeline.m_pEstimates = std::make_shared<CEstimates2D>(2);
  // Implement 0 is added after the branch above, yet in configuration 5 it also shows through
  // m_pEstimates, because both pointers then share one object.
  if (m_layout.m_bHas3DPositioning || !m_layout.m_vecBodyAngle.empty() || !m_layout.m_vecRotation.empty())
    pipeline.m_pEstimates3D->AddImplement(0);

  // The keys are chosen before the controller is made, since CreateController receives the filled
  // list.
  SelectChannelMasterGains(engine.GetApplicationParameters(), pipeline.m_vecMasterGainKeys);
  pipeline.m_pCEC = CreateControlErrorCalculator(engine);
  pipeline.m_pControlErrors = CreateControlErrors();

  // Arrangement 0 leaves the controller, velocities, interface and commands unset. That is no
  // failure: such a pipeline still estimates and gets its application data calculator.
  if (m_layout.m_nActuatorArrangement != 0) {
    pipeline.m_pCTL = CreateController(engine, pipeline.m_vecMasterGainKeys);
    pipeline.m_pVelocities = CreateActuatorVelocities();
    // The interface and the command ids are both made from this one list, so a position in it
    // means the same valve to both.
    const std::vector<const CActuatorRecord*> channels = ChannelActuators();
    pipeline.m_pActInt = CreateActuatorInterface(engine, channels);
    if (pipeline.m_pActInt) {
      std::vector<int> ids;
      for (const CActuatorRecord* actuator : channels) ids.push_back(actuator->m_nId);
      pipeline.m_pCommands = std::make_unique<CActuatorCommands>(ids);
    } else {
      // Without an interface nothing of this pipeline commands a valve.
      engine.Log(CEngine::eLogWarning, "GNC machine definition: no actuator interface for its valves");
    }
  }
  return CreateApplicationDataCalculator(engine, pipeline);
}

bool CMachineDefinitionBlade::CreateStateEstimator(CEngine& engine, CPipeline& pipeline) {
  const CBladeLayout& l = m_layout;
  // The first record of each kind is used and further ones are ignored here; the 3D estimators
  // receive the whole lists instead. An empty list gives null, which IdOf turns into 0.
  const CSensorRecord* elevation = l.m_vecElevation.empty() ? nullptr : l.m_vecElevation[0];
  const CSensorRecord* slope = l.m_vecBladeSlope.empty() ? nullptr : l.m_vecBladeSlope[0];
  const CSensorRecord* body = l.m_vecBodyAngle.empty() ? nullptr : l.m_vecBodyAngle[0];
  const CSensorRecord* rotation = l.m_vecRotation.empty() ? nullptr : l.m_vecRotation[0];
  const auto [left, right] = l.SplitLeftRight();
  // The machine's gear direction comes from its first body reference sensor, where it has one.
  const int gear = l.m_vecBodyReferences.empty() ? 0 : l.m_vecBodyReferences[0]->m_nId;
  const bool flagA = engine.GetApplicationParameters().m_bFlagA != 0;
  switch (l.m_nSensorConfiguration) {
    case 1:
    case 2:
    case 3:
      // Leaving the switch without an estimator leads to the common error below, as does an
      // arrangement other than 1 or 2.
      if (!left || !right) break;
      // Two sensors at the same x are refused for both arrangements. With left at -1.5 and right
      // at 1.5 the spacing is 3.0, and the matched estimator takes that spacing first and the left
      // position second.
      if (!(right->m_position.x - left->m_position.x != 0.0)) {
        engine.Log(CEngine::eLogError, "GNC machine definition: the elevation sensors have no spacing");
        return false;
      }
      if (l.m_nActuatorArrangement == 1)
        pipeline.m_pSE = std::make_unique<CSE_LiftLift_LiftTilt_Matched>(
            &engine, IdOf(left), IdOf(right), right->m_position.x - left->m_position.x, left->m_position.x);
      else if (l.m_nActuatorArrangement == 2)
        pipeline.m_pSE = std::make_unique<CSE_LiftLift_LiftLift>(&engine, IdOf(left), IdOf(right));
      break;
    case 4:
    case 6: pipeline.m_pSE = std::make_unique<CSE_LiftTilt_LiftTilt>(&engine, IdOf(elevation), IdOf(slope)); break;
    case 5:
    case 7:
      // These arguments are all plain ids, so the compiler cannot notice a swap: the order is
      // slope, body, rotation, elevation.
      pipeline.m_pSE = std::make_unique<CSE_LiftCrossSlope_LiftTilt>(&engine, IdOf(slope), IdOf(body), IdOf(rotation),
                                                                     IdOf(elevation));
      break;
    case 8:
      pipeline.m_pSE = std::make_unique<CSE_CrossSlopeOnly_TiltOnly>(&engine, IdOf(slope), IdOf(body), IdOf(rotation));
      break;
    case 9: pipeline.m_pSE = std::make_unique<CSE_TiltOnly_TiltOnly>(&engine, IdOf(slope)); break;
    case 10:
    case 11: pipeline.m_pSE = std::make_unique<CSE_LiftOnly_LiftOnly>(&engine, IdOf(elevation)); break;
    case 12:
      // Configuration 12 relies on two entries in m_vecAntennas. Likewise 13 relies on one antenna
      // and 14 on one entry in m_vecTargets.
      pipeline.m_pSE =
          std::make_unique<CSE_Dual3DBlade>(&engine, *l.m_vecAntennas[0], *l.m_vecAntennas[1], l.m_vecBladeSlope,
                                            l.m_vecBodyAngle, l.m_vecRotation, l.m_vecAugmentation, flagA);
      break;
    case 13:
      // The single-antenna and single-target estimators also take the gear sensor's id, which is 0
      // when the machine has no body reference sensor.
      pipeline.m_pSE =
          std::make_unique<CSE_Single3DBlade_GPS>(&engine, *l.m_vecAntennas[0], gear, l.m_vecBladeSlope,
                                                  l.m_vecBodyAngle, l.m_vecRotation, l.m_vecAugmentation, flagA);
      break;
    case 14:
      pipeline.m_pSE =
          std::make_unique<CSE_Single3DBlade_ZWJ>(&engine, *l.m_vecTargets[0], gear, l.m_vecBladeSlope,
                                                  l.m_vecBodyAngle, l.m_vecRotation, l.m_vecAugmentation, flagA);
      break;
    default: break;
  }
  // One exit serves an unknown configuration, a missing sensor and an unsuitable arrangement. It
  // depends on m_pSE being empty on entry, because an estimator left from before would pass for a
  // new one.
  if (!pipeline.m_pSE) {
    engine.Log(CEngine::eLogError, "GNC machine definition: no state estimator fits its sensors and valves");
    return false;
  }
  return true;
}

std::vector<const CActuatorRecord*> CMachineDefinitionBlade::ChannelActuators() const {
  const CBladeLayout& l = m_layout;
  switch (l.m_nActuatorArrangement) {
    // The order is the channel order: lift is channel 0 and tilt is channel 1. In arrangement 5
    // the tilt valve takes channel 0 instead.
    case 1: return {l.m_vecLiftValves[0], l.m_vecTiltValves[0]};
    case 2:
    case 3:
    case 4: return l.m_vecLiftValves;
    case 5: return {l.m_vecTiltValves[0]};
    default: return {};
  }
}

bool CMachineDefinitionBlade::CreateApplicationDataCalculator(CEngine& engine, CPipeline& pipeline) {
  const CBladeLayout& l = m_layout;
  const CSensorRecord* body = l.m_vecBodyAngle.empty() ? nullptr : l.m_vecBodyAngle[0];
  const CSensorRecord* rotation = l.m_vecRotation.empty() ? nullptr : l.m_vecRotation[0];
  auto liftTilt = [&](int mode) -> std::unique_ptr<CApplicationDataCalculatorBase> {
    // Either sensor alone is enough for the mainfall variant; the one that is missing is passed as
    // id 0.
    if (body || rotation) return std::make_unique<CADC_LiftTilt_Mainfall>(&engine, mode, IdOf(body), IdOf(rotation));
    return std::make_unique<CADC_LiftTilt>(&engine, mode);
  };
  switch (l.m_nControlConfiguration) {
    case 1: pipeline.m_pADC = liftTilt(CADC_LiftTilt::eModeLiftAndSlope); break;
    case 3: pipeline.m_pADC = liftTilt(CADC_LiftTilt::eModeLiftOnly); break;
    case 4: pipeline.m_pADC = liftTilt(CADC_LiftTilt::eModeSlopeOnly); break;
    case 2: {
      const auto [left, right] = l.SplitLeftRight();
      if (!left || !right) return false;
      // Left position first, then spacing: sensors at -1.5 and 1.5 give -1.5 and 3.0. The matched
      // estimator takes the same two values the other way round, and both are doubles.
      pipeline.m_pADC =
          std::make_unique<CADC_LiftLift>(&engine, left->m_position.x, right->m_position.x - left->m_position.x);
      break;
    }
    case 5: pipeline.m_pADC = std::make_unique<CADC_3D>(&engine); break;
    default: return false;
  }
  return true;
}

std::unique_ptr<CControlErrorBase> CMachineDefinitionBlade::CreateControlErrors() const {
  // Follows the same split as CreateControlErrorCalculator: configuration 5 has its own error type
  // for each machine, and the others share a two-channel one.
  if (m_layout.m_nControlConfiguration == 5) {
    if (IsGrader()) return std::make_unique<CControlErrorsLeftRightSideshift3D>();
    return std::make_unique<CControlErrorsLiftTiltPitch3D>();
  }
  return std::make_unique<CControlErrors2D>(2);
}

void CMachineDefinitionBlade::SelectChannelMasterGains(const CApplicationParameters& parameters,
                                                       std::vector<std::string>& keys) const {
  const int cc = m_layout.m_nControlConfiguration;
  // Outside 1 to 5 no key is added, and keys stays as it was.
  if (cc < 1 || cc > 5) return;
  // Without an elevation sensor the position counts as 0.0, the same value as a sensor mounted at
  // the centre.
  const double elevationX = m_layout.m_vecElevation.empty() ? 0.0 : m_layout.m_vecElevation[0]->m_position.x;
  for (std::string& key : SelectChannelMasterGains2D(IsGrader(), cc, elevationX, parameters))
    keys.push_back(std::move(key));
}

std::unique_ptr<CActuatorVelocityBase> CMachineDefinitionBlade::CreateActuatorVelocities() const {
  return std::make_unique<CActuatorVelocities>(2);
}

std::unique_ptr<CActuatorInterfaceBase> CMachineDefinitionBlade::CreateActuatorInterface(
    CEngine& engine, const std::vector<const CActuatorRecord*>& channels) const {
  CActuatorInterfaceRequest request;
  // The cylinder spacing keeps the request's default here; the grader's override is the one that
  // fills it in.
  request.m_nKind = eActIntGeneric;
  request.m_nChannels = 2;
  request.m_vecChannelActuators = channels;
  return CreateActuatorInterface2D(engine, request);
}

namespace {

// Gathers what both 2D controller factories need. The dozer passes 0.0 as the A-frame distance,
// and the grader passes its own.
CController2DRequest ControllerRequest(const CBladeLayout& layout, double bladeWidth, double aFrameDistance) {
  CController2DRequest request;
  request.m_nSensorConfiguration = layout.m_nSensorConfiguration;
  request.m_nControlConfiguration = layout.m_nControlConfiguration;
  request.m_dBladeWidth = bladeWidth;
  request.m_dAFrameDistance = aFrameDistance;
  return request;
}

}  // namespace

std::unique_ptr<CControllerBase> CMachineDefinitionBladeDozer::CreateController(
    CEngine& engine, const std::vector<std::string>& keys) const {
  // Configuration 5 takes its gains from a table built on the application settings and bypasses
  // the 2D factory. The table depends on the sensor configuration alone, while the grader's is
  // built from the whole layout.
  if (m_layout.m_nControlConfiguration == 5)
    return std::make_unique<CCTL_3DDozer>(
        &engine, DozerGainTable(m_layout.m_nSensorConfiguration, store::GetAppSettings()), keys);
  return CreateDozerController2D(engine, m_layout, ControllerRequest(m_layout, m_dBladeWidth, 0.0), keys);
}

std::unique_ptr<CControlErrorCalculatorBase> CMachineDefinitionBladeDozer::CreateControlErrorCalculator(
    CEngine& engine) const {
  switch (m_layout.m_nControlConfiguration) {
    case 1: return std::make_unique<CCEC_2D_LiftTilt_LiftTilt>(&engine);
    case 3: return std::make_unique<CCEC_2D_LiftOnly_LiftTilt>(&engine);
    case 4: return std::make_unique<CCEC_2D_TiltOnly_LiftTilt>(&engine);
    case 5: return std::make_unique<CCEC_3DDozer>(&engine);
    default: return nullptr;  // 2: none
  }
}

int CMachineDefinitionBladeGrader::Side() const {
  // 2 stands for no single side, with no elevation sensor or several. One sensor at x = -1.2 or
  // exactly 0 gives 0, and one at 1.2 gives 1.
  if (m_layout.m_vecElevation.size() != 1) return 2;
  return m_layout.m_vecElevation[0]->m_position.x <= 0.0 ? 0 : 1;
}

std::unique_ptr<CControllerBase> CMachineDefinitionBladeGrader::CreateController(
    CEngine& engine, const std::vector<std::string>& keys) const {
  if (m_layout.m_nControlConfiguration == 5)
    return std::make_unique<CCTL_3DGrader>(&engine, GraderGainTable(m_layout, store::GetAppSettings()), keys);
  return CreateGraderController2D(engine, m_layout, ControllerRequest(m_layout, m_dBladeWidth, m_dAFrameDistance),
                                  keys);
}

std::unique_ptr<CControlErrorCalculatorBase> CMachineDefinitionBladeGrader::CreateControlErrorCalculator(
    CEngine& engine) const {
  switch (m_layout.m_nControlConfiguration) {
    case 1: return std::make_unique<CCEC_2D_LiftTilt_LiftLift>(&engine, Side());
    case 2: return std::make_unique<CCEC_2D_LiftLift_LiftLift>(&engine);
    case 3: return std::make_unique<CCEC_2D_LiftOnly_LiftLift>(&engine, Side());
    case 4: return std::make_unique<CCEC_2D_TiltOnly_LiftLift>(&engine);
    case 5:
      // The last argument is false just for sensor configuration 12, the one whose estimator takes
      // two antennas.
      return std::make_unique<CCEC_3DGrader>(&engine, LiftCylinderSpacing(m_layout), m_dBladeWidth,
                                             m_layout.m_nSensorConfiguration != 12);
    default: return nullptr;
  }
}

std::unique_ptr<CActuatorVelocityBase> CMachineDefinitionBladeGrader::CreateActuatorVelocities() const {
  const int sc = m_layout.m_nSensorConfiguration;
  // Three channels go with the antenna and target configurations 12 to 14. CreateActuatorInterface
  // takes its three from control configuration 5 instead, so a change to either mapping must keep
  // the two counts in step.
  return std::make_unique<CActuatorVelocities>(sc >= 12 && sc <= 14 ? 3 : 2);
}

std::unique_ptr<CActuatorInterfaceBase> CMachineDefinitionBladeGrader::CreateActuatorInterface(
    CEngine& engine, const std::vector<const CActuatorRecord*>& channels) const {
  CActuatorInterfaceRequest request;
  request.m_dCylinderSpacing = LiftCylinderSpacing(m_layout);
  request.m_vecChannelActuators = channels;
  // Only configuration 5 sets the channel count; the others keep the request's default.
  switch (m_layout.m_nControlConfiguration) {
    case 1: request.m_nKind = eActIntLiftTiltLiftLift; break;
    case 2: request.m_nKind = eActIntGeneric; break;
    case 3: request.m_nKind = eActIntLiftOnlyLiftLift; break;
    case 4: request.m_nKind = eActIntTiltOnlyLiftLift; break;
    case 5:
      request.m_nKind = eActIntGeneric;
      request.m_nChannels = 3;
      break;
    // Null makes CreateComponents log a warning and go on without commands, so it does not fail
    // the build.
    default: return nullptr;
  }
  return CreateActuatorInterface2D(engine, request);
}

}  // namespace GNC
