/*
 * Adds J1939 broadcasts and a raw-frame tap to the upgrade state machine of the base class. The
 * observer set by the constructor carries raw frames through OnRawCANFrame into OnCANFrame,
 * stamped with the current tick. The two send overrides broadcast first, then let the base class
 * send its raw frame and move its state.
 */
#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

CJ1939FirmwareUpgradeRequestHandler::CJ1939FirmwareUpgradeRequestHandler(
    std::shared_ptr<const CFirmwareUpgradeRequest> request, std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack,
    DWORD startTimeoutMs)
    : CLindoveFirmwareUpgradeRequestHandler(std::move(request), std::move(stack), startTimeoutMs, false) {
  // The stack parameter has been moved from by now, so the member has to be used here.
  m_previousObserver = m_pStack->SetRawFrameObserver([this](const CCANFrame& frame) { OnRawCANFrame(frame); });
}

CJ1939FirmwareUpgradeRequestHandler::~CJ1939FirmwareUpgradeRequestHandler() {
  m_pStack->SetRawFrameObserver(std::move(m_previousObserver));
}

void CJ1939FirmwareUpgradeRequestHandler::OnRawCANFrame(const CCANFrame& frame) {
  OnCANFrame(frame, GetCurrentTickCount());
}

bool CJ1939FirmwareUpgradeRequestHandler::SendSBOOT(DWORD now) {
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kProprietaryPgn, J1939::kGlobalAddress);
  message.AppendByte(Lindove::kSboot);
  const uint8_t target = GetTarget();
  message.AppendByte(target);
  // These devices take the two-byte form; the others learn where to send from the third byte.
  if (target != 4 && target != 6 && target != 24) {
    const uint8_t own = m_pStack->GetOwnAddress();
    message.AppendByte(own);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug},
                        "Upgrade Firmware: Sending SBOOT to address 0x%x", own);
  }
  m_pStack->SendMessage(message);
  // The result is that of the raw frame alone; the base class starts waiting for an answer when
  // that went out, whatever became of the broadcast.
  return CLindoveFirmwareUpgradeRequestHandler::SendSBOOT(now);
}

void CJ1939FirmwareUpgradeRequestHandler::SendDownloadDone() {
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kProprietaryPgn, J1939::kGlobalAddress);
  message.AppendByte(Lindove::kDownloadDone);
  m_pStack->SendMessage(message);
  CLindoveFirmwareUpgradeRequestHandler::SendDownloadDone();
}
