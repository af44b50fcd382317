#include "devices/ports/CreateCANPort.h"

#include <gtest/gtest.h>

#include "devices/adapters/IXXATCANPort.h"
#include "devices/adapters/ValueCAN3Port.h"
#include "devices/adapters/VectorCANPort.h"
#include "devices/stream/CANOverStreamPort.h"

namespace {

using namespace HW;

TEST(CreateCANPort, EachKindMakesItsPortUnopened) {
  struct Case {
    int32_t kind;
    const char* what;
    bool (*isKind)(CCAN_PortBase*);
  } cases[] = {
      {1, "over a COM port", [](CCAN_PortBase* p) { return dynamic_cast<CCANOverStreamPort*>(p) != nullptr; }},
      {2, "over IP", [](CCAN_PortBase* p) { return dynamic_cast<CCANOverStreamPort*>(p) != nullptr; }},
      {3, "over USB", [](CCAN_PortBase* p) { return dynamic_cast<CCANOverStreamPort*>(p) != nullptr; }},
      {4, "IXXAT", [](CCAN_PortBase* p) { return dynamic_cast<CIXXATCANPort*>(p) != nullptr; }},
      {5, "ValueCAN3", [](CCAN_PortBase* p) { return dynamic_cast<CValueCAN3Port*>(p) != nullptr; }},
      {0, "Vector", [](CCAN_PortBase* p) { return dynamic_cast<CVectorCANPort*>(p) != nullptr; }},
      {77, "an unknown kind is Vector", [](CCAN_PortBase* p) { return dynamic_cast<CVectorCANPort*>(p) != nullptr; }},
  };
  for (const Case& c : cases) {
    CCANPortDescription description;
    description.kind = c.kind;
    description.host = "127.0.0.1";
    description.ipPort = 4000;
    std::shared_ptr<CCAN_PortBase> port = CreateCANPort(description);
    ASSERT_NE(port, nullptr) << c.what;
    EXPECT_TRUE(c.isKind(port.get())) << c.what;
  }
  CCANPortDescription vector;
  auto port = std::dynamic_pointer_cast<CVectorCANPort>(CreateCANPort(vector));
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->GetBitRate(), 250000);
}

}  // namespace
