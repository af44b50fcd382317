#include "devices/can/CANStack.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"

CCAN_Stack::CCAN_Stack(std::shared_ptr<CCANFrameRouter> router, RxCallback callback)
    : m_pRouter(std::move(router)), m_callback(std::move(callback)) {
  if (m_pRouter) m_pRouter->AddClient(this);
}

CCAN_Stack::~CCAN_Stack() {
  if (m_pRouter) m_pRouter->RemoveClient(this);
}

void CCAN_Stack::OnFrameReceived(const CCANFrame& frame) {
  if (m_callback) m_callback(frame);
}

void CCAN_Stack::OnPortStatus(const CCANPortStatus& status) { m_bEnabled = status.busOff == 0; }

bool CCAN_Stack::SendFrames(const CCANFrame* frames, unsigned count, unsigned* sent) {
  if (sent) *sent = 0;
  if (m_bEnabled && m_pRouter) return m_pRouter->Send(frames, count, sent);
  if (count > 0) {
    const unsigned length = frames[0].length > 8 ? 8 : frames[0].length;
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "CCAN_Stack: Failed to send message %08x: %s", frames[0].id,
                        FormatHexBytes(frames[0].data, length).c_str());
  }
  return false;
}

bool CCAN_Stack::SendFrame(const CCANFrame& frame) {
  unsigned sent = 0;
  return SendFrames(&frame, 1, &sent) && sent == 1;
}
