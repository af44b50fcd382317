// The PID core and the keyed notification lists it publishes through.

#include "gnc/PIDController.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace GNC {
namespace {

// A concrete controller on channel 3 with constant gains. Run makes the protected Compute callable
// from the tests.
class CFixedPID : public CPIDController {
 public:
  explicit CFixedPID(bool zeroDerivative) : CPIDController(3), m_bZeroDerivative(zeroDerivative) {}
  double GetProportionalGain() const override { return 2.0; }
  double GetDerivativeGain() const override { return 0.5; }
  double GetIntegralGain() const override { return 0.25; }
  void AdjustTerms(double& /*p*/, double& d, double& /*i*/) const override {
    // Clears the finished term, not its inputs, so the record still shows derivative 2.0 and gain
    // 0.5 beside a term of 0.
    if (m_bZeroDerivative) d = 0.0;
  }
  double LimitOutput(double value) const override { return value > 5.0 ? 5.0 : value; }
  double Run(double e, double d, double i) { return Compute(e, d, i); }

 private:
  bool m_bZeroDerivative;
};

TEST(PIDControllerTest, ComputeCombinesTheAdjustedTermsAndPublishesTheRecord) {
  std::vector<CPIDDebugInfo> received;
  // Declared after the vector its callback fills, so it is destroyed before the vector is.
  CKeyedSubscription<CPIDDebugInfo> subscription(kPIDDebugKey,
                                                 [&](const CPIDDebugInfo& info) { received.push_back(info); });
  CFixedPID plain(false);
  // 2.0 * 1, 0.5 * 2 and 0.25 * 4 sum to 4, which is below the limit of 5.
  EXPECT_DOUBLE_EQ(plain.Run(1.0, 2.0, 4.0), 2.0 + 1.0 + 1.0);
  EXPECT_DOUBLE_EQ(plain.Run(3.0, 2.0, 4.0), 5.0);  // 6 + 1 + 1, limited
  CFixedPID noDerivative(true);
  EXPECT_DOUBLE_EQ(noDerivative.Run(1.0, 2.0, 4.0), 2.0 + 1.0);
  // One record for each Run. The assertion ends the test on a wrong count, because the lines below
  // index the vector.
  ASSERT_EQ(received.size(), 3u);
  const CPIDDebugInfo& last = received[2];
  EXPECT_EQ(last.m_nChannel, 3);
  EXPECT_EQ(last.m_dError, 1.0);
  EXPECT_EQ(last.m_dDerivative, 2.0);
  EXPECT_EQ(last.m_dProportionalGain, 2.0);
  EXPECT_EQ(last.m_dDerivativeGain, 0.5);
  EXPECT_EQ(last.m_dProportionalTerm, 2.0);
  EXPECT_EQ(last.m_dDerivativeTerm, 0.0);
  EXPECT_EQ(last.m_dOutput, 3.0);
  // The record holds the limited output, 5, not the sum of 8.
  EXPECT_EQ(received[1].m_dOutput, 5.0);
}

TEST(PIDControllerTest, ThrowingDiagnosticsSubscriberLeavesTheOutputAlone) {
  // Throws on the diagnostics key itself, so the exception arises inside the Publish call that
  // Compute makes before it returns.
  CKeyedSubscription<CPIDDebugInfo> thrower(kPIDDebugKey, [](const CPIDDebugInfo&) { throw std::runtime_error("x"); });
  CFixedPID pid(false);
  double output = 0.0;
  EXPECT_NO_THROW(output = pid.Run(1.0, 0.0, 0.0));
  EXPECT_DOUBLE_EQ(output, 2.0);
}

// A payload type of its own gives these tests a notification type apart from the PID diagnostics.
struct CProbe {
  int m_nValue = 0;
};
using ProbeNotification = CKeyedNotification<CProbe>;

TEST(KeyedNotificationTest, DeliversByKeyInRegistrationOrderAndStoresTheUntransformedValue) {
  std::vector<std::string> calls;
  CKeyedSubscription<CProbe> first(0, [&](const CProbe& p) { calls.push_back("first " + std::to_string(p.m_nValue)); });
  // Listens on key 1 and must stay silent, since the test publishes on key 0 alone.
  CKeyedSubscription<CProbe> other(1, [&](const CProbe& p) { calls.push_back("other " + std::to_string(p.m_nValue)); });
  CKeyedSubscription<CProbe> second(0,
                                    [&](const CProbe& p) { calls.push_back("second " + std::to_string(p.m_nValue)); });
  EXPECT_TRUE(ProbeNotification::Publish(0, {4}));
  EXPECT_EQ(calls, (std::vector<std::string>{"first 4", "second 4"}));

  calls.clear();
  ProbeNotification::SetTransform(0, [](const CProbe& p) { return CProbe{p.m_nValue * 10}; });
  EXPECT_TRUE(ProbeNotification::Publish(0, {5}));
  // The transform was set by a static call and ends with no object, so it is removed here by hand.
  ProbeNotification::SetTransform(0, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 50", "second 50"}));
  CProbe latest;
  // Subscribers saw 5 * 10 = 50, while the stored value is still the 5 that was published.
  ASSERT_TRUE(ProbeNotification::GetLatest(0, &latest));
  EXPECT_EQ(latest.m_nValue, 5);
}

TEST(KeyedNotificationTest, RefusesEmptyCallbacksAndCatchesThrowingOnes) {
  CKeyedSubscription<CProbe> empty(7, nullptr);
  EXPECT_FALSE(empty.IsSubscribed());
  int reached = 0;
  CKeyedSubscription<CProbe> thrower(7, [](const CProbe&) { throw std::runtime_error("x"); });
  CKeyedSubscription<CProbe> after(7, [&](const CProbe&) { ++reached; });
  // Starts true, so the false expected below can only come from Publish returning it.
  bool bOk = true;
  EXPECT_NO_THROW(bOk = ProbeNotification::Publish(7, {1}));
  EXPECT_FALSE(bOk);
  // The subscriber registered after the throwing one is still called.
  EXPECT_EQ(reached, 1);
  // With no subscriber the latest value is still stored.
  EXPECT_TRUE(ProbeNotification::Publish(8, {2}));
  CProbe latest;
  ASSERT_TRUE(ProbeNotification::GetLatest(8, &latest));
  EXPECT_EQ(latest.m_nValue, 2);
  // These tests publish nothing under key 99; the lookup must report that even with a null
  // destination.
  EXPECT_FALSE(ProbeNotification::GetLatest(99, nullptr));
}

TEST(KeyedNotificationTest, CallbackMayUnsubscribeItselfWhilePublishing) {
  int calls = 0;
  // The pointer exists before the real subscription is made, because the callback captures it by
  // reference in order to reset it.
  auto self = std::make_unique<CKeyedSubscription<CProbe>>();
  self = std::make_unique<CKeyedSubscription<CProbe>>(3, [&](const CProbe&) {
    // Counted before the reset, so the callback touches none of its captures once its own
    // subscription is destroyed.
    ++calls;
    self.reset();
  });
  ProbeNotification::Publish(3, {});
  ProbeNotification::Publish(3, {});
  // The second Publish finds the subscription gone.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace GNC
