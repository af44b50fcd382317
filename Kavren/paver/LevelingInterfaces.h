#pragma once
// The paver's two control-system interfaces on CPaverControlSystemInterface.
//
// CLedraMaticControlSystemInterface feeds a LedraMatic leveling system through its left and right
// DLS II controllers: after start-up (and after a controller asks for it) it sends the set-up
// value 20 times before any values, and while the program has an error or a warning (the total
// station's state, a design evaluation without answer) it sends the controller a status instead
// of values, so the controller holds.
//
// COstremControlSystemInterface feeds the Ostrem 2D system through its single box or its left
// and right boxes: the values go to the first connected box (single, left, right), else to the
// right one. The boxes' roles follow their connection reports: a side box that connects becomes
// the active one (role 2) and the single box the standby (role 1); when a side box goes and the
// other is not connected either, the single box is active again. The boxes write the side offsets
// as four parameters (0 and 1 the left side, 2 and 3 the right, raw 32 000 = 0 m, 0.1 mm a step),
// taken only from the boxes' own addresses.
//
// The device calls go through the protected Send* hooks, which the tests replace.

#include <memory>

#include "Kavren/devices/OstremDeviceHandler.h"
#include "Kavren/devices/RawCANHandlers.h"
#include "Kavren/paver/PaverControlSystemInterface.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/j1939handler/ParameterEditingHandler.h"

class CTamsoInfo;
class CNavigationParameters;

namespace kavren {

class CLedraMaticControlSystemInterface : public CPaverControlSystemInterface {
 public:
  static constexpr int kSetupCycles = 20;
  static constexpr uint16_t kInitialSetupValue = 24;
  static constexpr uint32_t kFrameId = 0x7EC;
  static constexpr uint8_t kFrameMarker = 19;
  static constexpr BYTE kNoGuidanceError = 64;

  // Without a router no DLS II handlers are made (the hooks then have no device to reach).
  CLedraMaticControlSystemInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                    std::shared_ptr<CCANFrameRouter> rawRouter,
                                    std::shared_ptr<C3DPositioningEngine> engine);
  ~CLedraMaticControlSystemInterface() override;

  std::shared_ptr<CDeviceHandlerBase> GetLeftHandler() const override { return m_pLeft; }
  std::shared_ptr<CDeviceHandlerBase> GetRightHandler() const override { return m_pRight; }
  void Output2DValues(const C3DSolution& solution) override;
  void SendToSide(int side, const CPaverOutputValues& values, bool test) override;
  // The hold status (5, 4) to both controllers on the raw bus (port 1): what the watchdog sends
  // when the I/O manager thread stalls.
  std::vector<CCANFrame> GetSafeStateFrames() const override;

  using CPaverControlSystemInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) override;

  // A frame from a DLS II controller.
  void OnControllerFrame(const CCANFrame& frame);
  void OnControlStatus(const CDLSIIControlStatusData& status);

  BYTE GetErrorCode() const { return m_bErrorCode; }
  BYTE GetWarningCode() const { return m_bWarningCode; }
  bool IsSetupPending() const { return m_bSetupPending; }

 protected:
  virtual void SendDeviation(int side, const CPaverOutputValues& values);
  virtual void SendStatus(int side, uint8_t code, uint16_t value);
  virtual void SendSetup(int side, uint16_t value);
  virtual void ForwardCode(int side, uint8_t code, uint8_t extra);

 private:
  CDLSIIDeviceHandler* HandlerFor(int side) const;

  std::shared_ptr<CDLSIIDeviceHandler> m_pLeft;
  std::shared_ptr<CDLSIIDeviceHandler> m_pRight;
  BYTE m_bErrorCode = 0;
  BYTE m_bWarningCode = 0;
  BYTE m_bCode30 = 0;
  bool m_bSetupPending = true;
  uint16_t m_wSetupValue = kInitialSetupValue;
  uint16_t m_wSetupCount = 0;
};

class COstremControlSystemInterface : public CPaverControlSystemInterface {
 public:
  static constexpr int32_t kSingleBox = 85;
  static constexpr int32_t kLeftBox = 86;
  static constexpr int32_t kRightBox = 87;
  // The boxes share one NAME and tell themselves apart by its function instance: each handler
  // binds the box of its own instance only, so that one box is never claimed by all three.
  static constexpr unsigned kSingleBoxInstance = 0;
  static constexpr unsigned kLeftBoxInstance = 1;
  static constexpr unsigned kRightBoxInstance = 2;

  // Without a stack no box handlers are made.
  COstremControlSystemInterface(int controlType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                std::shared_ptr<C3DPositioningEngine> engine);
  ~COstremControlSystemInterface() override;

  std::shared_ptr<CDeviceHandlerBase> GetLeftHandler() const override { return m_pLeft; }
  std::shared_ptr<CDeviceHandlerBase> GetRightHandler() const override { return m_pRight; }
  std::shared_ptr<CDeviceHandlerBase> GetSingleHandler() const override { return m_pSingle; }
  void Output2DValues(const C3DSolution& solution) override;
  void SendToSide(int side, const CPaverOutputValues& values, bool test) override;
  // The boxes write the side offsets (below); the LedraMatic controllers take none.
  bool AcceptsSideOffsets() const override { return true; }

  using CPaverControlSystemInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void OnControlStatus(const COstremControlStatusData& status);

  // The box the values go to: 85, 86 or 87.
  int32_t ChooseBox() const;
  // The boxes' hold: "no value" for both sides, from the display's address to every box.
  std::vector<CCANFrame> GetSafeStateFrames() const override;
  // A side-offset parameter written by a box: parameters 0 and 1 set the left side, 2 and 3 the
  // right; false for another parameter.
  bool OnOffsetParameterWritten(uint16_t parameter, uint32_t rawValue);

  static constexpr uint16_t kOffsetParameters[4] = {0, 2, 1, 3};
  static constexpr uint32_t kOffsetParameterType = 3;  // a 2-byte integer
  static constexpr uint8_t kOffsetRefused = 3;
  static constexpr uint8_t kDisplayAddress = 246;

 protected:
  virtual bool IsBoxConnected(int32_t box) const;
  virtual void SendDeviation(int32_t box, bool left, const CPaverOutputValues& values);

 private:
  std::shared_ptr<COstremDeviceHandler> m_pSingle;
  std::shared_ptr<COstremDeviceHandler> m_pLeft;
  std::shared_ptr<COstremDeviceHandler> m_pRight;
  // One offset-parameter server a box, each taking writes from its own box only.
  std::vector<std::unique_ptr<ParameterEditing::CHandler>> m_vecOffsetServers;

  COstremDeviceHandler* HandlerOf(int32_t box) const;
  static void SetRole(COstremDeviceHandler* handler, int32_t role);
};

}  // namespace kavren
