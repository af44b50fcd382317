/*
 * Checks the sensor waits without real time passing: the sleep handed to a wait advances a driven
 * clock and can deliver a record at a chosen look. KeepLatest puts a record with a chosen time
 * stamp where the waits read, so its age can be set to the millisecond. The last test covers the
 * position status subscription by counting subscribers.
 */
#include "Kelvor/wizard/BucketSensorReadings.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Kelvor/wizard/testing/KeptMessage.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

using wizard::testing::KeepLatest;

// The record gets a single reading, so asking it for another kind finds no entry; the case with
// kind 41 relies on that.
std::shared_ptr<const CCANSensorDiagnostics> Diagnostics(int kind, double value, int status) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  CTypicalSensorData reading(kind, value, 0, 0);
  reading.SetStatus(status);
  diagnostics->Set(reading);
  return diagnostics;
}

// A fake diagnostics source: the sleep of the wait advances the driven clock and, at the given
// look, delivers a record.
class BucketSensorReadings : public testing::Test {
 protected:
  // Forgets the records kept by an earlier test or loop round. The clock is not set back, so
  // stamps are given relative to Now().
  void SetUp() override {
    KeepLatest<CCANSensorDiagnostics>(nullptr, 0);
    KeepLatest<CMachinePosition>(nullptr, 0);
  }
  void TearDown() override { SetUp(); }

  CBucketWaitSleep SleepThenDeliver(int atLook, std::function<void()> deliver) {
    return [this, atLook, deliver](DWORD ms) {
      // The clock moves before the delivery, and the wait reads right after the sleep: a record
      // stamped Now() at look 3 is found at look 3 with age 0.
      m_clock.Advance(ms);
      m_elapsed += ms;
      // Counting starts at 1, so atLook 0 never delivers. A further wait in the same test needs
      // m_looks set back to 0 for its look number to hold.
      if (++m_looks == atLook) deliver();
    };
  }

  CDrivenTickClock m_clock;
  int m_looks = 0;
  DWORD m_elapsed = 0;
};

TEST_F(BucketSensorReadings, NoDiagnosticsForOneSecondGivesNoReading) {
  EXPECT_EQ(WaitForNewBucketTiltReading(SleepThenDeliver(0, [] {})), 1e308);
  EXPECT_EQ(m_looks, 10);
  EXPECT_EQ(m_elapsed, 1000u);
}

TEST_F(BucketSensorReadings, OnlyANewValidBucketTiltReadingCounts) {
  struct Case {
    const char* what;
    int kind, status;
    double expected;
  } cases[] = {
      {"valid reading", kBucketTiltSensorKind, eSensorDataValid, 0.25},
      {"entry 42 missing", 41, eSensorDataValid, 1e308},
      {"status not 0", kBucketTiltSensorKind, eSensorDataOutOfRange, 1e308},
  };
  for (const Case& c : cases) {
    SetUp();
    m_looks = 0;
    // The record held at the call is not new, however valid.
    KeepLatest(Diagnostics(kBucketTiltSensorKind, 0.75, eSensorDataValid), m_clock.Now());
    const double reading = WaitForNewBucketTiltReading(
        SleepThenDeliver(3, [&] { KeepLatest(Diagnostics(c.kind, 0.25, c.status), m_clock.Now()); }));
    EXPECT_EQ(reading, c.expected) << c.what;
    // The new record ends the wait even when its reading is missing or not valid; the wait does
    // not go on for a better one.
    EXPECT_EQ(m_looks, 3) << c.what;
  }
}

TEST_F(BucketSensorReadings, AReadingExactlyOneSecondOldIsNotReturned) {
  for (DWORD age : {1000u, 999u}) {
    SetUp();
    m_looks = 0;
    // Delivered at the first look, stamped `age` ms before it.
    const double reading = WaitForNewBucketTiltReading(SleepThenDeliver(
        1, [&] { KeepLatest(Diagnostics(kBucketTiltSensorKind, 0.25, eSensorDataValid), m_clock.Now() - age); }));
    // The limit is exclusive: 999 ms passes, while 1000 ms is too old at the first look and older
    // still at the nine after it.
    EXPECT_EQ(reading, age == 1000 ? 1e308 : 0.25) << age;
  }
  // Without an age limit the old record is still there.
  EXPECT_NE(KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::Get(0), nullptr);
}

TEST_F(BucketSensorReadings, OnlyAnExcavatorPositionIsTaken) {
  KeepLatest<CMachinePosition>(std::make_shared<CMachinePosition>(m_clock.Now()), m_clock.Now());
  EXPECT_EQ(GetLatestExcavatorMachinePosition(1000), nullptr);

  auto excavator = std::make_shared<CExcavatorMachinePosition>(m_clock.Now());
  const auto arrived =
      WaitForNewExcavatorPosition(SleepThenDeliver(2, [&] { KeepLatest<CMachinePosition>(excavator, m_clock.Now()); }));
  EXPECT_EQ(arrived, excavator);
  // The same position again is no new one.
  m_looks = 0;
  // The position was stamped at the moment this wait starts, so looks 1 to 9 see the same pointer
  // and look 10, at age 1000 ms, sees none.
  EXPECT_EQ(WaitForNewExcavatorPosition(SleepThenDeliver(0, [] {})), nullptr);
}

TEST_F(BucketSensorReadings, AHeldRecordThatAgesOutIsNoNewReading) {
  m_clock.Advance(50000);
  // Fresh at the call, too old from the first look on: no new record came.
  KeepLatest(Diagnostics(kBucketTiltSensorKind, 0.5, eSensorDataValid), m_clock.Now() - 950);
  // 950 ms at the call is within the limit, 1050 ms at the first look is not; the change from a
  // record to null must not count as news.
  EXPECT_EQ(WaitForNewBucketTiltReading(SleepThenDeliver(0, [] {})), 1e308);
  auto excavator = std::make_shared<CExcavatorMachinePosition>(m_clock.Now());
  KeepLatest<CMachinePosition>(excavator, m_clock.Now() - 950);
  EXPECT_EQ(WaitForNewExcavatorPosition(SleepThenDeliver(0, [] {})), nullptr);
}

TEST_F(BucketSensorReadings, NoAgeLimitTakesAnOldExcavatorPosition) {
  auto excavator = std::make_shared<CExcavatorMachinePosition>(m_clock.Now());
  KeepLatest<CMachinePosition>(excavator, m_clock.Now());
  m_clock.Advance(40000);
  EXPECT_EQ(GetLatestExcavatorMachinePosition(0), excavator);
  EXPECT_EQ(GetLatestExcavatorMachinePosition(40000), nullptr);
  EXPECT_EQ(GetLatestExcavatorMachinePosition(40001), excavator);
}

TEST(PositionStatusSubscription, OneHandlerHeldAndReleasedWithItsHolder) {
  auto listed = [] { return GetSubscriberList<CMachinePositionStatus>()->GetSubscriberCount(); };
  // Other subscribers may be listed already, so the counts are taken relative to this one.
  const size_t before = listed();
  // Declared outside the block so that both handlers outlive the subscription that points to them.
  CMessageTrigger first, second;
  {
    CMachinePositionStatusSubscription subscription;
    subscription.Subscribe(&first);
    subscription.Subscribe(&first);  // the held handler again: still one subscription
    EXPECT_EQ(listed(), before + 1);
    subscription.Subscribe(&second);  // the old one is released
    EXPECT_EQ(listed(), before + 1);
    EXPECT_EQ(subscription.GetHandler(), &second);
    subscription.Release();
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(subscription.GetHandler(), nullptr);
    subscription.Subscribe(&first);
  }
  EXPECT_EQ(listed(), before);  // the holder released it as it went
}

}  // namespace
