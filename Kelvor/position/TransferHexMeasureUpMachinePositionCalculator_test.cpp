/*
 * Checks that the transfer calculator brings up its own total-station handlers but yields no
 * position and no finished bench. The fixture supplies the clock, machine registry, control box
 * stack and handler list; a test writes settings, builds the calculator, and then inspects the
 * list it filled or drives it with requests and heartbeats. Published positions and request
 * answers are observed through the sink and the response log. The last test goes through the
 * factory instead of the constructor.
 */
#include "Kelvor/position/TransferHexMeasureUpMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/BenchRequest.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/testing/HandlerClassNames.h"
#include "Kelvor/position/testing/PositionTestBench.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ResponseLog.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"

namespace {

class TransferCalculatorTest : public ::testing::Test {
 protected:
  // The settings are read during this call, so a test has to write its temporary values before
  // calling it.
  std::unique_ptr<CTransferHexMeasureUpMachinePositionCalculator> Make() {
    return std::make_unique<CTransferHexMeasureUpMachinePositionCalculator>(
        CMachinePositionCalculator::CCollaborators{}, &m_list, m_stack, ReadTransferDeviceSetConfig());
  }
  std::vector<std::string> Classes() const { return HandlerClassNames(m_list); }

  CDrivenTickClock m_clock{100000};
  CMachineTestRegistry m_registry{25};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  // The control box is a member of the bench, so the deleter does nothing. Declared after the
  // bench and before the list, the pointer outlives the handlers and goes before the box it points
  // to.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_stack{&m_bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {}};
  CDeviceHandlerList m_list;
  CPositionMessageSink m_sink;
  CResponseLog m_responses;
};

TEST_F(TransferCalculatorTest, BringsUpATotalStationSetOfTheTemporarySettings) {
  WriteStoreInt("Temp.ZWJ.2400MHzQWKRadioChannel", 7);
  WriteStoreInt("Temp.ZWJ.2400MHzQWKNetworkNumber", 12);
  auto calculator = Make();
  EXPECT_EQ(Classes(), (std::vector<std::string>{"CLurdoDeviceHandler", "CTamsoDeviceHandler",
                                                 "CTamsoRadioDeviceHandler", "CQXJOnFernCrestAgent"}));
  ASSERT_NE(calculator->GetLinks().pMachineTarget, nullptr);
  EXPECT_EQ(calculator->GetLinks().pMachineTarget->GetTargetIdKey().GetName(), "Temp.ZWJ.TargetID");
  EXPECT_EQ(calculator->GetLinks().pTotalStation, m_list[1].get());
  // The cast is unchecked and relies on the handler order compared above, which puts the radio at
  // index 2.
  const auto& radio = static_cast<const CTamsoRadioDeviceHandler&>(*m_list[2]);
  EXPECT_EQ(radio.GetChannel(), 7);
  EXPECT_EQ(radio.GetNetworkNumber(), 12);
  EXPECT_EQ(m_list[0]->GetConnectionInfo().m_bPreferredAddress, 242);
  EXPECT_EQ(m_list[2]->GetConnectionInfo().m_bPreferredAddress, 44);
  EXPECT_EQ(m_list[3]->GetConnectionInfo().m_strSystemDeviceName, "QXJOnFernCrestAgent");
  // Required for the transfer though the machine's own positioning uses no total station.
  for (const auto& handler : m_list) EXPECT_EQ(handler->GetConnectionInfo().m_nExpectation, 2);
}

TEST_F(TransferCalculatorTest, PublishesNoPositionAndABenchIsNeverReady) {
  auto calculator = Make();
  auto start = std::make_shared<const CRequest>('2', 1, 6000);
  calculator->OnRequest(start);
  // Thirty steps of 100 take the clock from 100000 to 103000, giving the started bench repeated
  // chances to become ready before the position and the completion are checked.
  for (int i = 0; i < 30; ++i) {
    m_clock.Advance(100);
    calculator->OnHeartbeat(m_clock.Now());
  }
  calculator->CalculateAndPublish(m_clock.Now());
  EXPECT_TRUE(m_sink.m_vecPositions.empty());
  auto complete = std::make_shared<const CBenchCompleteRequest>('5', kNoValue);
  calculator->OnRequest(complete);
  // The completion stays in progress (47); nothing is ever answered as done.
  std::vector<LONG> completion;
  // The log can also hold answers to the start request, so the completion's are picked out by id;
  // comparing the whole vector also proves that it was answered exactly once.
  for (const CResponseLog::Entry& entry : m_responses.Get()) {
    EXPECT_NE(entry.second, 0) << entry.first;
    if (entry.first == complete->GetId()) completion.push_back(entry.second);
  }
  EXPECT_EQ(completion, (std::vector<LONG>{47}));
}

// While the transfer mode is set the factory builds the transfer calculator for excavators and
// backhoe loaders, whatever their masts.
TEST_F(TransferCalculatorTest, TheFactoryBuildsItWhileTheTransferModeIsSet) {
  // The mode outlives a single calculator, so the destructor switches it off however the test
  // ends; otherwise later tests would get the transfer calculator too.
  struct ModeGuard {
    ModeGuard() { SetTransferMeasureUpMode(true); }
    ~ModeGuard() { SetTransferMeasureUpMode(false); }
  } mode;
  for (int machineType : {25, 37}) {
    SCOPED_TRACE(machineType);
    m_registry.SetMachineType(machineType);
    // The list belongs to the fixture and survives the loop pass. Without clearing it, the second
    // pass would add its four handlers to the first four and the size check would fail.
    m_list.clear();
    auto calculator = CreateMachinePositionCalculator(machineType, nullptr, m_list, m_stack);
    EXPECT_NE(dynamic_cast<CTransferHexMeasureUpMachinePositionCalculator*>(calculator.get()), nullptr);
    EXPECT_EQ(m_list.size(), 4u);
  }
}

}  // namespace
