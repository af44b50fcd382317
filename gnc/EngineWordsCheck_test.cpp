// The engine's component lines and a pipeline that estimates and reports poses but drives nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {

// Named components so that their logged names are predictable.
class CWordsSE : public CStateEstimatorBase {
 public:
  using CStateEstimatorBase::CStateEstimatorBase;
  // The component lines checked below show the class name, not this word.
  std::string GetName() const override { return "words"; }
  void Estimate(CEstimatesBase& estimates) override {
    // The cast holds because the fixture builds its estimates as CEstimates2D. The estimate is
    // valid and stamped with the current time, so a lack of commands cannot be put down to a stale
    // sample.
    static_cast<CEstimates2D&>(estimates).SetChannel(0, 0.0, m_pEngine->Now(), 0.1);
  }
  std::string Describe() const override { return "[se]"; }
};

class CWordsADC : public CApplicationDataCalculatorBase {
 public:
  using CApplicationDataCalculatorBase::CApplicationDataCalculatorBase;
  // Counts calls only, which is enough to show that a cycle reached the last step.
  void Calculate(const CEstimatesBase&, CEstimates3D&) override { ++m_nCalls; }
  std::string Describe() const override { return "[adc]"; }
  int m_nCalls = 0;
};

}  // namespace GNC

namespace GNC::testing {
namespace {

struct CLogLine {
  int level;
  std::string text;
};

class EngineWordsCheck : public ::testing::Test {
 protected:
  std::shared_ptr<CTestTime> m_pTime = std::make_shared<CTestTime>(10.0);
  std::vector<CLogLine> m_vecLog;
  // Declared after the clock and the log because it is built from one and its callback writes to
  // the other; members are destroyed in reverse order, so both outlive it.
  CEngine m_engine{0.1, 50.0, m_pTime, [this](int level, const std::string& text) {
                     m_vecLog.push_back({level, text});
                   }};

  // An SE and an ADC only, as a dozer whose pipeline controls nothing.
  bool InitialiseSEAndADC() {
    CFunctionDefinition definition([](CEngine& engine, CPipeline& p) {
      p.m_pSE = std::make_unique<CWordsSE>(&engine);
      p.m_pADC = std::make_unique<CWordsADC>(&engine);
      auto estimates = std::make_shared<CEstimates2D>(2);
      p.m_pEstimates = estimates;
      // Needed although the calculator ignores it: RunCycle skips the ADC unless both estimate
      // records exist. The command record stays null, so the neutral list is empty and even a
      // forced stop sends nothing.
      p.m_pEstimates3D = std::make_shared<CEstimates3D>();
      return true;
    });
    return m_engine.Initialise(definition, CApplicationParameters{});
  }
};

TEST_F(EngineWordsCheck, ComponentLinesNameEachComponentOrNull) {
  ASSERT_TRUE(InitialiseSEAndADC());
  bool logged = false;
  for (const auto& line : m_vecLog)
    if (line.level == 0 && line.text == "GNC Components class CWordsSE,(null),(null),(null),class CWordsADC")
      logged = true;
  EXPECT_TRUE(logged);
  // Initialise begins with Reset, which logs this before any component line.
  EXPECT_EQ(m_vecLog.front().text, "GNC Initialisation");
  // The descriptions follow in pipeline order, and the three null components add no text.
  EXPECT_EQ(m_engine.DescribeComponents(),
            "GNC Components \n\tSE: class CWordsSE\n\tCEC: (null)\n\tCTL: (null)\n\tACT_INT: (null)\n\tADC: "
            "class CWordsADC\n[se][adc]");
}

TEST_F(EngineWordsCheck, PipelineWithoutActuatorInterfacePublishesNothing) {
  ASSERT_TRUE(InitialiseSEAndADC());
  int lists = 0;
  CActuatorCommandSubscription sub(CEngine::kActuatorCommandKey, [&](const CActuatorCommandList&) { ++lists; });
  m_engine.RunCycle();
  m_engine.RunCycle();
  EXPECT_EQ(lists, 0);
  // The ADC has no divider, so two cycles mean two calls even with the control steps absent.
  EXPECT_EQ(static_cast<const CWordsADC*>(m_engine.GetPipeline().m_pADC.get())->m_nCalls, 2);
}

}  // namespace
}  // namespace GNC::testing
