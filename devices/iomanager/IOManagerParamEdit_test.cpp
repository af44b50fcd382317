// The I/O manager's parameter query responder is where device handlers register their readers:
// it is the process's for as long as its manager lives, and a newer manager's stays when an older
// one goes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/ParamEditQuery.h"
#include "devices/iomanager/IOManager.h"

namespace {

TEST(IOManagerParamEdit, TheManagersResponderTakesTheHandlersReadersWhileItLives) {
  std::optional<CIOManager> first;
  first.emplace();
  ASSERT_EQ(GetParamEditQueryResponder(), &first->GetParamEditQueries());
  CPublishedMessages<CParamEditQueryResponse> responses;
  const auto query = [&](CParamEditQueryResponder& responder) {
    auto request = std::make_shared<CParamEditQueryRequest>();
    request->m_nParameter = 5;
    request->m_nDeviceCode = 46;
    responder.ProcessMessage(std::shared_ptr<const CParamEditQueryRequest>(request));
    return responses.Last()->m_nError;
  };
  {
    const CParamEditReaderRegistration reader(46, [](int, uint32_t* value) {
      *value = 9;
      return true;
    });
    EXPECT_EQ(query(first->GetParamEditQueries()), 0);
  }
  EXPECT_EQ(query(first->GetParamEditQueries()), CParamEditQueryResponse::kNoReader) << "the reader gone";

  std::optional<CIOManager> second;
  second.emplace();
  EXPECT_EQ(GetParamEditQueryResponder(), &second->GetParamEditQueries());
  first.reset();
  EXPECT_EQ(GetParamEditQueryResponder(), &second->GetParamEditQueries()) << "the older manager gone";
  second.reset();
  EXPECT_EQ(GetParamEditQueryResponder(), nullptr);
}

}  // namespace
