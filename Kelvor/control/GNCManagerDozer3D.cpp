#include "Kelvor/control/GNCManagerDozer3D.h"

#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "gnc/Engine.h"
#include "settings/access/SettingsAccessors.h"

namespace {

// EAutoControlsEvent values.
constexpr int kOffGradeWarning = 1;
constexpr int kOnGrade = 2;
constexpr int kOutOfRange = 3;
constexpr int kBackInRange = 4;

constexpr unsigned kAxisMask = CGNCManager_Dozer::kLiftBit | CGNCManager_Dozer::kTiltBit;

using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;

void PublishAutoControlsEvent(int event) {
  (new CMessage<CAutoControlsEvent>(
       MakePooled<CAutoControlsEvent>(CAutoControlsEvent{static_cast<EAutoControlsEvent>(event), 0})))
      ->Publish();
}

bool IsPresent(double value) { return std::fabs(value) < CGNCManagerBase::kNoValue; }

}  // namespace

CGNCManager_Dozer_3D::CGNCManager_Dozer_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                           CGNCDevices* devices)
    : CGNCManager_Dozer(ioManager, stack, devices), CGNC_3D_System(GetMachineDimension(regid::Dimensions::BladeWidth)) {
  Initialise(*this);
  OnBladeFocusChanged();
  SetUpRotationDipReduction(*this, GetBladeRotationId());
}

CGNCManager_Dozer_3D::~CGNCManager_Dozer_3D() = default;

// ---- Messages ----

void CGNCManager_Dozer_3D::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  if (payload) OnDesignPlane(*payload);
  CGNCManager_Dozer::ProcessMessage(std::move(payload));
}

void CGNCManager_Dozer_3D::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (!payload) return;
  const auto change = static_cast<unsigned>(payload->GetEvent());
  if (change == kDirectionIsLockedChange)
    m_pSettings->m_bDirectionLocked = ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked) ? 1 : 0;
  OnConfigurationChange(change);
  CGNCManager_Dozer::ProcessMessage(std::move(payload));
}

void CGNCManager_Dozer_3D::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload) return;
  OnUIEvent(static_cast<unsigned>(payload->GetEvent()));
  CGNCManager_Dozer::ProcessMessage(std::move(payload));
}

// ---- Manager operations ----

void CGNCManager_Dozer_3D::Start() {
  CGNC_3D_System::SetGainKeys(*m_pSettings);
  RefreshSettingsSnapshot();
  GetStatusPublisher().ForcePublication();
  OnOperatorSettingsChanged();
}

void CGNCManager_Dozer_3D::SetAutoState(unsigned stateBits) {
  CGNCManager_Dozer::SetAutoState(HoldAutoState(stateBits));
}

void CGNCManager_Dozer_3D::ConfigureValves() {
  DeclareSensors(m_bladeSet, m_bodySet, *this, m_adBladeGeometry);
  CGNCManager_Dozer::ConfigureValves();
}

void CGNCManager_Dozer_3D::ConfigureSensors() {
  HandOverSensorSet(m_bladeSet);
  HandOverSensorSet(m_bodySet);
}

void CGNCManager_Dozer_3D::BindSensorData() { CGNC_3D_System::BindSensorData(*this); }

void CGNCManager_Dozer_3D::RunControlCycle(DWORD now) {
  CGNCManager_Dozer::RunControlCycle(now);
  CGNC_3D_System::RunControlCycle(now);
  CheckPositioningSilence(*this, now);
}

void CGNCManager_Dozer_3D::OnStatusPeriod(DWORD /*now*/) { EvaluatePositioningStatus(*this); }

// The design reads the guidance through the engine it was made for: every new engine gets its own.
void CGNCManager_Dozer_3D::OnVerticalGuidanceChanged() {
  if (m_pEngine) InstallDesign(*this);
}

void CGNCManager_Dozer_3D::OnBladeFocusChanged() {
  SetGuidancePoints(*this, m_adBladeGeometry, GetVerticalGuidanceSettings(), GetBladeFocus());
}

void CGNCManager_Dozer_3D::OnEstimates(const GNC::CEstimates3D& estimates) {
  PublishMachinePosition3D(*this, estimates, 0.5, GetBladeFocus());
}

// ---- Vertical error supervision ----

void CGNCManager_Dozer_3D::UpdateDeviationInterlock(double error) {
  const DWORD now = GetCurrentTickCount();
  const unsigned active = GetAutoControlsState(3);
  // An absent error (the guidance stale or invalid) says nothing about the blade: it neither
  // sets nor clears on grade or out of range, so automatics held off by a large deviation do not
  // come back merely because the guidance went quiet.
  if (IsPresent(error)) {
    bool onGrade = true;
    bool outOfRange = false;
    if ((active & kAxisMask) != 0) {
      const double e = std::fabs(error);
      // Below grade is never too far while a KWOBL feature works the blade down to it.
      const bool belowWithKWOBL = error < 0 && IsAnyKWOBLFeatureActive();
      outOfRange = e > m_dMaximumControlsDeviation && !belowWithKWOBL;
      onGrade = e <= m_dOnGradeThreshold || belowWithKWOBL;
    }
    if (onGrade != m_bWithinThreshold) {
      m_bWithinThreshold = onGrade;
      if (onGrade) {
        PublishAutoControlsEvent(kOnGrade);
      } else {
        m_bOffGradeWarningSent = false;
        m_dwOffGradeStart = now;
      }
    }
    if (outOfRange != m_bDeviationInterlock) {
      m_bDeviationInterlock = outOfRange;
      SetAutoState(GetAutoControlsState(3));
      if (CControlsStateInterface* controls = GetControls()) controls->SetLargeControlError(outOfRange);
      PublishAutoControlsEvent(outOfRange ? kOutOfRange : kBackInRange);
    }
  }
  if (active != 0) {
    if (!m_bWithinThreshold && !m_bOffGradeWarningSent && now - m_dwOffGradeStart > kOffGradeWarningMs) {
      PublishAutoControlsEvent(kOffGradeWarning);
      m_bOffGradeWarningSent = true;
    }
  } else if (m_bOffGradeWarningSent) {
    PublishAutoControlsEvent(kOnGrade);
    m_bOffGradeWarningSent = false;
  }
}

double CGNCManager_Dozer_3D::SelectVerticalError(double left, double right) const {
  const bool hasLeft = IsPresent(left);
  const bool hasRight = IsPresent(right);
  if (!hasLeft && !hasRight) return kNoValue;
  if (!IsKWOBLFeature1Active()) {
    // The focus side alone, even when it has no value: the other side must not stand in for it.
    if (GetBladeFocus() == 0) return hasLeft ? left : kNoValue;
    if (GetBladeFocus() == 1) return hasRight ? right : kNoValue;
  }
  return hasLeft && hasRight ? (left + right) / 2.0 : kNoValue;
}
