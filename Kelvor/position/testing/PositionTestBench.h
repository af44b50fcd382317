/*
 * Lets position tests run calculator cycles at chosen ticks and inspect what comes out. The bench
 * hands its own doubles to the calculator it makes, moves the driven clock and triggers a cycle;
 * the sink, subscribed to the bus for the bench's whole life, files each published message by
 * type. Beeps do not pass through the sink but reach the bench through a callback.
 */
#pragma once
// The bench the position tests share: a driven tick, machine facts the test sets, guidance
// settings and navigation doubles, a recording bus subscriber and the test calculator.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/position/testing/TestPositionCalculator.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/DebugCANFrame.h"
#include "gnc/testing/FakeNavigationCalculator.h"

// Handles what it is sent at once, on the publishing thread.
class CPositionMessageSink : public CMessageInterface {
 public:
  // The types subscribed here must match those released in the destructor, because the bus is
  // given this object's address.
  CPositionMessageSink() {
    SubscribeToMessage<CMachinePosition>(this);
    SubscribeToMessage<CMachinePositionStatus>(this);
    SubscribeToMessage<CVerticalGuidanceParameters>(this);
    SubscribeToMessage<CDesignPlaneParameters>(this);
    SubscribeToMessage<CDebugCANFrame_Internal>(this);
    SubscribeToMessage<CGPSInfo>(this);
  }
  ~CPositionMessageSink() override {
    UnsubscribeFromMessage<CMachinePosition>(this);
    UnsubscribeFromMessage<CMachinePositionStatus>(this);
    UnsubscribeFromMessage<CVerticalGuidanceParameters>(this);
    UnsubscribeFromMessage<CDesignPlaneParameters>(this);
    UnsubscribeFromMessage<CDebugCANFrame_Internal>(this);
    UnsubscribeFromMessage<CGPSInfo>(this);
  }
  // The message picks the ProcessMessage overload of its own type, so the lists are already filled
  // when the publishing call returns.
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> payload) override { m_vecPositions.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override {
    m_vecStatuses.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters> payload) override {
    m_vecGuidance.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override {
    m_vecPlanes.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CGPSInfo> payload) override { m_vecGPSInfo.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) override {
    // Keeps the frame itself rather than the message, unlike the other lists, which share
    // ownership of the payload.
    m_vecFrames.push_back(payload->GetFrame());
  }

  std::vector<std::shared_ptr<const CMachinePosition>> m_vecPositions;
  std::vector<std::shared_ptr<const CMachinePositionStatus>> m_vecStatuses;
  std::vector<std::shared_ptr<const CVerticalGuidanceParameters>> m_vecGuidance;
  std::vector<std::shared_ptr<const CDesignPlaneParameters>> m_vecPlanes;
  std::vector<CCANFrame> m_vecFrames;
  std::vector<std::shared_ptr<const CGPSInfo>> m_vecGPSInfo;
};

class PositionTestBench : public ::testing::Test {
 protected:
  static constexpr DWORD kStart = 100000;

  PositionTestBench() { m_settings->Set({}); }

  CPositionStatusFacts& Facts() { return m_facts.Facts(); }
  // The calculator receives plain pointers to bench members, and the beep callback captures the
  // bench, so it must not outlive the bench. The two settings doubles are shared, and a test can
  // still change them after the calculator is made.
  std::unique_ptr<CTestPositionCalculator> MakeCalculator() {
    CMachinePositionCalculator::CCollaborators collaborators;
    collaborators.pNavigation = &m_navigation;
    collaborators.pControls = &m_controls;
    collaborators.pSettings = m_settings;
    collaborators.pNavigationSettings = m_navigationSettings;
    collaborators.beep = [this](int pattern) { m_vecBeeps.push_back(pattern); };
    return std::make_unique<CTestPositionCalculator>(std::move(collaborators));
  }
  // Advances the tick to kStart + offset and runs a cycle there.
  void CycleAt(CTestPositionCalculator& calculator, DWORD offset) {
    // The clock takes a step, not a target, so the step is worked out from the current tick. With
    // the clock at 100500, offset 1200 gives 100000 + 1200 - 100500 = 700. Offsets therefore count
    // from kStart, not from the previous cycle, and must not lie before the current tick.
    m_clock.Advance(kStart + offset - m_clock.Now());
    calculator.CalculateAndPublish(m_clock.Now());
  }
  // Moves the clock the same way without running a cycle, for letting time pass between events.
  void MoveTo(DWORD offset) { m_clock.Advance(kStart + offset - m_clock.Now()); }

  // Declared first, so the driven tick is in place before the other members are built and goes
  // away after them.
  CDrivenTickClock m_clock{kStart};
  CScopedPositionStatusFacts m_facts;
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  // A separate object from m_settings, so that a test can give the navigation side different
  // values; the constructor sets only m_settings.
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_navigationSettings =
      std::make_shared<CFakeVerticalGuidanceSettings>();
  CFakeNavigationCalculator m_navigation;
  CRecordingStatusReceiver m_controls;
  CPositionMessageSink m_sink;
  std::vector<int> m_vecBeeps;
};
