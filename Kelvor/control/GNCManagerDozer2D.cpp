/*
 * Holds the autotune run of a 2D dozer on top of the shared blade manager, and passes estimates
 * and laser readings into the 2D system. The kept request m_pAutotune is the state: while it is
 * set, the laser path, the automatic axes and the vertical error behave differently. A run enters
 * through the CRequest handler and leaves through FinishAutotuneRun: directly when it is aborted,
 * or, when the engine ends it, on the returning CResponse or in the next control cycle. Concrete
 * managers supply the plane source and hook into the start and end of a run.
 */
#include "Kelvor/control/GNCManagerDozer2D.h"

#include <new>

#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/Request.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "gnc/AutotuneRequests.h"
#include "gnc/Engine.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/DimensionsSection.h"

namespace {

// Interlock states that end an autotune run: automatics suspended, and not allowed.
constexpr int kInterlockSuspendAuto = 2;
constexpr int kInterlockAutoNotAllowed = 5;

using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// A response that finds no pool block is not published; the caller has done its part already.
template <class Publish>
void PublishQuietly(Publish publish) {
  // Only std::bad_alloc is swallowed; any other exception from the publish call still reaches the
  // caller.
  try {
    publish();
  } catch (const std::bad_alloc&) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Autotune response not published: no memory for the message");
  }
}

}  // namespace

CGNCManager_Dozer_2D::CGNCManager_Dozer_2D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                           CGNCDevices* devices)
    : CGNCManager_Dozer(ioManager, stack, devices), CGNC_2D_System(GetMachineDimension(regid::Dimensions::BladeWidth)) {
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CInterlockMessage>(this);
}

CGNCManager_Dozer_2D::~CGNCManager_Dozer_2D() {
  // A run cut off by destruction gets no response from here; its entry under kRunKey is removed so
  // that it does not outlive the manager. The progress callback captures this, so it has to be
  // disconnected too.
  if (m_pAutotune) GNC::CAutotuneRequests::Remove(GNC::CAutotuneRequests::kRunKey);
  m_pAutotune.reset();
  GNC::CSensorDataHub<GNC::CAutotuneProgress>::Disconnect(m_autotuneProgress);
  m_planeSource = nullptr;
  UnsubscribeFromMessage<CInterlockMessage>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CResponse>(this);
  UnsubscribeFromMessage<CRequest>(this);
}

int CGNCManager_Dozer_2D::GetAutotuneAxis() const { return m_pAutotune ? m_pAutotune->m_nValveModeBits : 0; }

// Outside a run the reading passes unchanged. In a run the substitute is worked out with the
// centre of m_left, whichever receiver reported, and an empty result means that nothing is
// forwarded for this reading.
void CGNCManager_Dozer_2D::ForwardLaser(Dozer2D::EUnit unit, const CLiftSensorData& reading, int index, int sensorId) {
  const auto id = static_cast<uint32_t>(sensorId);
  if (!m_pAutotune) {
    ForwardLaserLiftReading(*this, reading, index, id, true);
    return;
  }
  const auto substituted =
      Dozer2D::SubstituteAutotuneReading(unit, reading, m_pAutotune->m_left.m_dCentre, m_pAutotune->m_bQJ655);
  if (substituted) ForwardLaserLiftReading(*this, *substituted, index, id, true);
}

void CGNCManager_Dozer_2D::Start() {
  // GetDesignPlaneSource is pure virtual in this class, so it is called from Start and not from
  // the constructor, where the concrete manager's override could not be reached.
  m_planeSource = GetDesignPlaneSource();
  SetGainKeys(*m_pSettings);
  FinishStart();
}

void CGNCManager_Dozer_2D::SetAutoState(unsigned stateBits) {
  stateBits = HoldAutoState(stateBits);
  // During a run a state of 0 is the abort signal, while a non-zero state is cut down to the run's
  // axis: 5 (lift and tilt) becomes 4 in a lift run and 1 in a tilt run. A state of 1 in a lift
  // run also masks to 0, but is passed on without ending the run. Without a run, valve calibration
  // mode keeps both axes out of automatic.
  if (m_pAutotune) {
    if (stateBits != 0) {
      stateBits &= static_cast<unsigned>(GetAutotuneAxis());
    } else {
      EndAutotuneRun(kResponseAborted);
    }
  } else if (m_nControlMode == eModeValveCalibration) {
    stateBits = 0;
  }
  CGNCManager_Dozer::SetAutoState(stateBits);
}

double CGNCManager_Dozer_2D::SelectVerticalError(double a, double b) const {
  return m_pAutotune ? 0.0 : CGNCManager_Dozer::SelectVerticalError(a, b);
}

void CGNCManager_Dozer_2D::OnEstimates(const GNC::CEstimates3D& estimates) {
  PublishMachinePosition(*this, m_planeSource, estimates, 0.5, GetBladeFocus(), true, true);
}

void CGNCManager_Dozer_2D::RunControlCycle(DWORD now) {
  // A run the engine ended in its own cycle finishes here, whether or not its answer came back.
  if (m_pAutotune && m_bAutotuneEndPending) FinishAutotuneRun();
  CGNCManager_Dozer::RunControlCycle(now);
  CGNC_2D_System::RunControlCycle(now);
}

void CGNCManager_Dozer_2D::UpdateTargetSlope() {
  m_pSettings->m_dSlopeTarget = GetVerticalGuidanceSettings().GetEffectiveTargetCrossSlope();
  if (m_pEngine) m_pEngine->SetApplicationParameters(*m_pSettings);
}

// ---- Autotune ----

void CGNCManager_Dozer_2D::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  if (!payload || payload->GetType() != kAutotuneRequestKind || !CanAutotune()) return;
  auto request = std::dynamic_pointer_cast<const CAutoTuneRequest>(payload);
  if (!request) return;
  // The interlock stays with the controls state: a run would clear it behind its back.
  if (m_bDeviationInterlock) {
    WriteTraceIfEnabled(Info(), "Autotune refused: the large deviation interlock is active");
    return;
  }
  if (m_pAutotune) {
    WriteTraceIfEnabled(Info(), "Autotune refused: a run is in progress");
    return;
  }
  // The request is kept before StartAutotune because overrides read it through GetAutotuneRequest
  // and declare their sensors by IsAutotuneRunning. A refusal drops it again with its time-out not
  // yet cancelled.
  m_pAutotune = std::move(request);
  if (!StartAutotune()) {
    m_pAutotune.reset();
    return;
  }
  const int axis = GetAutotuneAxis();
  WriteTraceIfEnabled(Info(), "%s Autotune started. Range = %.15lg to %.15lg",
                      axis == static_cast<int>(kLiftBit) ? "Lift" : "Tilt", m_pSettings->m_dAutotuneLower,
                      m_pSettings->m_dAutotuneUpper);
  m_pSettings->m_bAutotuneMode = 1;
  m_bAutotuneEndPending = false;
  if (auto timeout = m_pAutotune->GetTimeoutMessage()) timeout->Cancel();
  GNC::CAutotuneRequests::Set(GNC::CAutotuneRequests::kRunKey, axis == static_cast<int>(kLiftBit)
                                                                   ? GNC::CAutotuneRequests::kTuneChannel0
                                                                   : GNC::CAutotuneRequests::kTuneChannel1);
  // Applies the run's axis mask to the current controls at once; this works only with m_pAutotune
  // already set.
  SetAutoState(GetAutoControlsState(3));
  GNC::CSensorDataHub<GNC::CAutotuneProgress>::Disconnect(m_autotuneProgress);
  m_autotuneProgress = GNC::CSensorDataHub<GNC::CAutotuneProgress>::Connect(
      [this](const GNC::CAutotuneProgress& progress) { OnAutotuneProgress(progress); }, GNC::kAutotuneProgressKey);
  RebuildEngine();
}

void CGNCManager_Dozer_2D::OnAutotuneProgress(const GNC::CAutotuneProgress& progress) {
  if (!m_pAutotune) return;
  switch (progress.m_nState) {
    case GNC::CAutotuneProgress::eInProgress: {
      // The local copy keeps the request alive while the response is published, even if the run is
      // dropped meanwhile.
      const std::shared_ptr<const CRequest> request = m_pAutotune;
      const auto value = static_cast<DWORD>(progress.m_nValue);
      PublishQuietly([&] { PublishProgressResponse(request, value, kResponseProgress); });
      break;
    }
    case GNC::CAutotuneProgress::eEndedWithoutGains:
    case GNC::CAutotuneProgress::eEndedWithGains: {
      // Called from inside the engine's cycle: the engine is rebuilt after the cycle, by the
      // answer or by the next control cycle, whichever comes first.
      m_bAutotuneEndPending = true;
      const DWORD id = m_pAutotune->GetId();
      const LONG status =
          progress.m_nState == GNC::CAutotuneProgress::eEndedWithGains ? kResponseDone : kResponseFailed;
      PublishQuietly([&] { PublishResponseFor(id, status); });
      break;
    }
    default: break;
  }
}

// Receives the manager's own responses as well, which is how an engine-ended run can finish. A run
// ended by EndAutotuneRun has already dropped its request, so its response stops at the first
// check; a progress response (13) matches the id but leaves the run going.
void CGNCManager_Dozer_2D::ProcessMessage(std::shared_ptr<const CResponse> payload) {
  if (!payload || !m_pAutotune || payload->m_dwRequestId != m_pAutotune->GetId()) return;
  const LONG status = payload->m_lStatus;
  if (status == kResponseDone || status == kResponseFailed || status == kResponseAborted) FinishAutotuneRun();
}

void CGNCManager_Dozer_2D::ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) {
  if (!payload || !m_pAutotune || !payload->m_pRequest || payload->m_pRequest->GetId() != m_pAutotune->GetId()) return;
  EndAutotuneRun(kResponseAborted);
}

void CGNCManager_Dozer_2D::ProcessMessage(std::shared_ptr<const CInterlockMessage> payload) {
  if (!payload || !m_pAutotune) return;
  const int state = static_cast<int>(payload->GetEvent());
  if (state == kInterlockSuspendAuto || state == kInterlockAutoNotAllowed) EndAutotuneRun(kResponseAborted);
}

void CGNCManager_Dozer_2D::EndAutotuneRun(LONG status) {
  if (!m_pAutotune) return;
  // The id is copied first because FinishAutotuneRun releases the request.
  const DWORD id = m_pAutotune->GetId();
  FinishAutotuneRun();
  PublishQuietly([&] { PublishResponseFor(id, status); });
}

void CGNCManager_Dozer_2D::FinishAutotuneRun() {
  // A second call returns here, so the answer and the next control cycle can both try to finish
  // the same run.
  if (!m_pAutotune) return;
  m_pSettings->m_bAutotuneMode = 0;
  m_pAutotune.reset();
  m_bAutotuneEndPending = false;
  GNC::CAutotuneRequests::Remove(GNC::CAutotuneRequests::kRunKey);
  GNC::CSensorDataHub<GNC::CAutotuneProgress>::Disconnect(m_autotuneProgress);
  // The request must be gone before this call: an override that redeclares its sensors by
  // IsAutotuneRunning would otherwise declare them for a run. The engine is rebuilt after it, with
  // the autotune mode already cleared.
  EndAutotune();
  RebuildEngine();
}
