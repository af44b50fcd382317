/*
 * Joins a blade family's manager with the 3D control system and keeps both halves in step. Bus
 * messages and manager operations enter through the overrides here, which pass them to the system,
 * the family or both; the two work on shared state such as the family's settings, blade set and
 * geometry. Bench requests go to the GNSS bench, which acts on the manager through the small host
 * class below. The control cycle drives both halves and then the time checks, so silence and
 * overdue benches are noticed without a message.
 */
#include "Kelvor/control/GNCManager3D.h"

#include "Kelvor/control/Bench3D.h"
#include "Kelvor/control/GNCManagerDozer.h"
#include "Kelvor/control/GNCManagerGrader.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "gnc/DesignPlane3D.h"
#include "settings/access/SettingsAccessors.h"

namespace {

// The manager's averagers, status and settings as the GNSS bench uses them.
class CGNSSBenchOfManager final : public CGNSSBenchHost {
 public:
  // Holds references into the manager, so it must not outlive it; the manager owns its host
  // through a unique_ptr.
  CGNSSBenchOfManager(const CGNC_3D_System& system, CAveragerList& averagers, const CGNCManagerBase& manager)
      : m_system(system), m_averagers(averagers), m_manager(manager) {}
  void StartBenchAveraging() override { StartSensorAveraging(Bench3D::AveragedSensors(m_system), m_averagers); }
  void StopBenchAveraging() override { StopSensorAveraging(Bench3D::AveragedSensors(m_system), m_averagers); }
  const CAveragerList& GetBenchAveragers() const override { return m_averagers; }
  bool HasBenchAccuracy() const override { return m_manager.GetStatusPublisher().GetCurrent().IsBenchAccuracy(); }
  std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const override {
    return Bench3D::RecentPosition(maxAgeMs);
  }
  double GetStoredBenchHeight() const override { return CVerticalGuidanceSettings().GetBenchHeight(); }
  double GetBenchHeightAdjustment() const override { return Bench3D::ReadBenchHeightAdjustment(); }
  void WriteBenchHeight(double height) override { Bench3D::WriteBenchHeight(height); }
  void WriteBenchHeightAdjustment(double adjustment) override { Bench3D::WriteBenchHeightAdjustment(adjustment); }
  void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) override {
    Bench3D::AnswerBench(request, code);
  }
  void AnswerProgress(const std::shared_ptr<const CRequest>& request, DWORD percent) override {
    if (request) PublishProgressResponse(request, percent, CGNSSBench::kProgressStatus);
  }

 private:
  const CGNC_3D_System& m_system;
  CAveragerList& m_averagers;
  const CGNCManagerBase& m_manager;
};

}  // namespace

template <class Family>
CGNCManager_3D<Family>::CGNCManager_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                       CGNCDevices* devices)
    : Family(ioManager, stack, devices), CGNC_3D_System(GetMachineDimension(regid::Dimensions::BladeWidth)) {
  Initialise(*this);
  // Called from a constructor, this runs the version of this class, even when a derived manager
  // overrides it.
  OnBladeFocusChanged();
  SetUpRotationDipReduction(*this, GetBladeRotationId());
  // The host must exist before the subscriptions below, because the request handlers dereference
  // it unchecked.
  m_pGNSSBenchHost = std::make_unique<CGNSSBenchOfManager>(*this, m_vecAveragers, *this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CTrainingModeJumpPosition>(this);
}

template <class Family>
CGNCManager_3D<Family>::~CGNCManager_3D() {
  UnsubscribeFromMessage<CTrainingModeJumpPosition>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CRequest>(this);
  // Done after unsubscribing, so no new request can start a bench again, and while the host and
  // the averagers it refers to are still alive.
  m_gnssBench.Abandon(*m_pGNSSBenchHost);
}

// ---- Messages ----

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  // The system reads the plane first: the move below leaves this pointer empty. The family
  // receives a null payload too.
  if (payload) OnDesignPlane(*payload);
  Family::ProcessMessage(std::move(payload));
}

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> payload) {
  // The training machine is moved where the operator asked (a coordinate of 1e308 is kept): its
  // next positions are no jump.
  const auto moves = [](double coordinate) { return coordinate < 1e308; };
  // One real coordinate is enough: (1e308, 1e308, 250) restarts the tracks, while 1e308 on all
  // three axes leaves them running.
  if (payload && (moves(payload->m_position.x) || moves(payload->m_position.y) || moves(payload->m_position.z)))
    StartNewTracks();
}

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (!payload) return;
  const auto change = static_cast<unsigned>(payload->GetEvent());
  // The stored lock is copied into the family's settings before either half handles the change, so
  // both find the new value there.
  if (change == kDirectionIsLockedChange)
    this->m_pSettings->m_bDirectionLocked = ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked) ? 1 : 0;
  OnConfigurationChange(change);
  Family::ProcessMessage(std::move(payload));
}

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload) return;
  OnUIEvent(static_cast<unsigned>(payload->GetEvent()));
  Family::ProcessMessage(std::move(payload));
}

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  m_gnssBench.OnRequest(*m_pGNSSBenchHost, payload, GetCurrentTickCount());
}

template <class Family>
void CGNCManager_3D<Family>::ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) {
  if (payload) m_gnssBench.OnRequestUpdate(*m_pGNSSBenchHost, *payload);
}

// ---- Manager operations ----

template <class Family>
void CGNCManager_3D<Family>::Start() {
  // Family::Start is not called; the gain keys are dealt with on the family's settings before
  // FinishStart completes the start.
  CGNC_3D_System::SetGainKeys(*this->m_pSettings);
  this->FinishStart();
}

template <class Family>
void CGNCManager_3D<Family>::ConfigureValves() {
  // ConfigureSensors hands over these same two sets, so they have to be declared before it runs.
  DeclareSensors(this->m_bladeSet, m_bodySet, *this, this->m_adBladeGeometry);
  Family::ConfigureValves();
}

template <class Family>
void CGNCManager_3D<Family>::ConfigureSensors() {
  this->HandOverSensorSet(this->m_bladeSet);
  this->HandOverSensorSet(m_bodySet);
}

template <class Family>
void CGNCManager_3D<Family>::BindSensorData() {
  // The qualifier is needed: the override without arguments in this class hides the system's
  // function of the same name.
  CGNC_3D_System::BindSensorData(*this);
}

template <class Family>
void CGNCManager_3D<Family>::RunControlCycle(DWORD now) {
  Family::RunControlCycle(now);
  CGNC_3D_System::RunControlCycle(now);
  CheckPositioningSilence(*this, now);
  // A bench can run out of time with no message arriving, so its deadline is checked every cycle.
  m_gnssBench.CheckDeadline(*m_pGNSSBenchHost, now);
}

template <class Family>
void CGNCManager_3D<Family>::OnStatusPeriod(DWORD /*now*/) {
  EvaluatePositioningStatus(*this);
}

// The design reads the guidance through the engine it was made for: every new engine gets its own.
template <class Family>
void CGNCManager_3D<Family>::OnVerticalGuidanceChanged() {
  if (this->m_pEngine) InstallDesign(*this);
}

template <class Family>
void CGNCManager_3D<Family>::OnControlModeChanged() {
  Family::OnControlModeChanged();
  // The family has handled the change by now; any mode other than benching with automatics needs
  // nothing more.
  if (this->GetControlMode() != CGNCManagerBase::eModeBenchingAutos) return;
  // Through the I/O manager, which keeps the state it passed on: the design state reported after
  // the bench then reaches the controls state again.
  this->GetIOManager().SetDesignState(CIOManagerBase::kDesignOn, GetCurrentTickCount());
  // 1e308 stands for no value, so the offline design, if there is one, keeps an upward normal but
  // no position.
  if (const auto& design = this->GetOfflineDesign()) design->SetPlane({1e308, 1e308, 1e308}, {0, 0, 1});
}

template <class Family>
void CGNCManager_3D<Family>::OnBladeFocusChanged() {
  // Also runs without a focus change, from the constructor and before each request in the laser
  // managers, so it must stay repeatable.
  SetGuidancePoints(*this, this->m_adBladeGeometry, this->GetVerticalGuidanceSettings(), this->GetBladeFocus());
}

template <class Family>
void CGNCManager_3D<Family>::OnEstimates(const GNC::CEstimates3D& estimates) {
  PublishMachinePosition3D(*this, estimates, 0.5, this->GetBladeFocus());
}

// The member definitions live in this source file, so a further family needs its own line here or
// its users fail to link.
template class CGNCManager_3D<CGNCManager_Dozer>;
template class CGNCManager_3D<CGNCManager_Grader>;
