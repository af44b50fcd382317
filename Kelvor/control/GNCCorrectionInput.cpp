// The GNSS correction input of the device assembly: the serial KQR input (Radio 1) or the NTRIP
// client (Radio 3), started as the last step of the build.

#include "Kelvor/control/GNCDevices.h"
#include "SharedLib/trace/Trace.h"
#include "devices/corrections/KQRSerialInputWorker.h"
#include "devices/corrections/NTRIPClientWorker.h"

namespace {

constexpr int kRadioKQRSerialInput = 1;
constexpr int kRadioNTRIPClient = 3;

void LogError(const char* text) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "%s", text);
}

}  // namespace

void CGNCDevices::StartKQRSerialInput() {
  if (m_facts.m_config.m_nRadio != kRadioKQRSerialInput || m_workers.m_pKQR) return;
  try {
    m_workers.m_pKQR = std::make_unique<CKQRSerialInputWorker>(nullptr);
  } catch (const std::bad_alloc&) {
    LogError("Unable to start KQRSerialInputWorker thread");
    return;
  }
  if (!m_workers.m_pKQR->Start()) LogError("Unable to start KQRSerialInputWorker thread");
}

void CGNCDevices::StartNTRIPClient() {
  if (m_facts.m_config.m_nRadio != kRadioNTRIPClient) return;
  std::unique_ptr<CNTRIPClientWorker> worker;
  try {
    worker = std::make_unique<CNTRIPClientWorker>(nullptr);
  } catch (const std::bad_alloc&) {
    LogError("Unable to start NTRIP Client internet thread");
    return;
  }
  // The worker it replaces may be running: it is stopped within a bound, or parked and logged,
  // never deleted under its thread.
  m_workers.StopNTRIPWorker();
  m_workers.m_pNTRIP = std::move(worker);
  if (!m_workers.m_pNTRIP->Start()) LogError("Unable to start NTRIP Client internet thread");
}
