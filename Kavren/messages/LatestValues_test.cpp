/*
 * Exercises the latest-value store through the bus: a test creates the store, publishes payloads,
 * and reads the newest one back by type and maximum age. The store and its records are
 * process-wide, so the fixture empties them around each test. A driven tick clock sets message
 * ages without waiting.
 */
#include "Kavren/messages/LatestValues.h"

#include <gtest/gtest.h>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/Paver2DControlSystemOffsets.h"
#include "Kavren/messages/SensorDiagnosticsData.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

template <class T>
std::shared_ptr<const T> Publish() {
  // A default-constructed payload is enough, because the tests compare pointers and not contents.
  auto payload = std::make_shared<const T>();
  (new CMessage<T>(payload))->Publish();
  return payload;
}

class LatestValuesTest : public ::testing::Test {
 protected:
  // Records outlive the store, so a payload kept earlier in the process could otherwise be read
  // here.
  void SetUp() override { ClearLatestValues(); }
  void TearDown() override {
    // The store goes first: while it is subscribed, a new message could refill a record just
    // cleared.
    DeleteLatestValueStore();
    ClearLatestValues();
  }
};

TEST_F(LatestValuesTest, ARecordIsEmptyUntilTheFirstMessageAndThenHoldsTheNewest) {
  CDrivenTickClock clock;
  GetLatestValueStore();
  EXPECT_EQ(nullptr, KeepLatestMessage::GetLatest<C3DSolution>(0).Get());
  EXPECT_EQ(nullptr, KeepLatestMessage::GetLatest<C3DSolution>(1000).Get());

  const auto first = Publish<C3DSolution>();
  const auto second = Publish<C3DSolution>();
  EXPECT_EQ(second, KeepLatestMessage::GetLatest<C3DSolution>(0).Get()) << "the publisher's payload, not a copy";
  // The one remaining share is the local variable; a record still holding the payload would make
  // it 2.
  EXPECT_EQ(1, first.use_count()) << "the older message was released";
  // Another type's record is its own.
  EXPECT_EQ(nullptr, KeepLatestMessage::GetLatest<CDesignPlaneApproximation>(0).Get());
}

TEST_F(LatestValuesTest, AMessageIsTooOldFromItsMaximumAgeOnEvenAcrossATickWrap) {
  // The age limit is exclusive, and 0 switches it off. In the wrap rows the tick passes zero after
  // 256 steps, so an age of 999 is read at tick 743, and only an unsigned difference still gives
  // 999.
  const struct {
    const char* name;
    DWORD start;
    DWORD age;
    DWORD maxAge;
    bool kept;
  } kCases[] = {
      {"999 of 1000", 1000, 999, 1000, true},
      {"1000 of 1000", 1000, 1000, 1000, false},
      {"any age", 1000, 500000, 0, true},
      {"wrap, 999 of 1000", 0xFFFFFF00u, 999, 1000, true},
      {"wrap, 1000 of 1000", 0xFFFFFF00u, 1000, 1000, false},
  };
  GetLatestValueStore();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CDrivenTickClock clock(c.start);
    const auto status = Publish<CDimensionsStatus>();
    clock.Advance(c.age);
    EXPECT_EQ(c.kept ? status : nullptr, KeepLatestMessage::GetLatest<CDimensionsStatus>(c.maxAge).Get());
  }
}

// Every type the screens and modules read is kept, each in its own record.
template <class T>
void ExpectKept() {
  const auto payload = Publish<T>();
  EXPECT_EQ(payload, KeepLatestMessage::GetLatest<T>(0).Get()) << typeid(T).name();
}

TEST_F(LatestValuesTest, TheInnerAndOuterTypesOfTheListAreKeptToo) {
  CDrivenTickClock clock;
  GetLatestValueStore();
  ExpectKept<CNavigationParameters>();
  ExpectKept<CCalibrationMeasureupSolution>();
  ExpectKept<CSensorDiagnosticsData>();
  ExpectKept<CPaver2DControlSystemOffsets>();
  ExpectKept<CVirtualElevationController>();
}

TEST_F(LatestValuesTest, TheRecordsOutliveTheStoreWhichNoLongerTakesMessages) {
  CDrivenTickClock clock;
  GetLatestValueStore();
  const auto kept = Publish<C3DSolution>();
  DeleteLatestValueStore();
  EXPECT_FALSE(HaveLatestValueStore());
  // With the store gone nothing takes this message, so the record must still hold the earlier
  // pointer.
  Publish<C3DSolution>();
  EXPECT_EQ(kept, KeepLatestMessage::GetLatest<C3DSolution>(0).Get());
}

}  // namespace
}  // namespace kavren
