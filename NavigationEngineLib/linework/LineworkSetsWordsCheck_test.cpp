#include <gtest/gtest.h>

#include <memory>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"

namespace {

// Before a read the reader reports "File invalid" and the origin (0, 0); each all-have flag is
// cleared only by a record without that attribute.
TEST(LineworkSetsWordsCheck, ReaderStateBeforeAndAfterARead) {
  CGraphicalEntityStore store(6, true);
  CLWKReader reader(store);
  EXPECT_EQ(reader.GetStatus(), LWKReadError::eFileInvalid);
  EXPECT_EQ(reader.GetIntegerSpace(), CIntegerSpace(0, 0));
  EXPECT_TRUE(reader.AllHaveStations());
  EXPECT_TRUE(reader.AllHaveElevations());
  CContainerBytes b;
  b.Text("VKQLINES").Byte(0).Byte(5).I32(12).I32(-34);
  b.Byte(0).Byte(0x01).Byte(1).Byte(0).Byte(0).I32(0).I32(0).I32(5).I32(10).I32(0).I32(7);  // a line with elevations
  b.Byte(8).Byte(0);
  CByteStream s(b.Get());
  EXPECT_EQ(reader.ReadLinework(s, [] { return 0; }), LWKReadError::eNoError);
  EXPECT_EQ(reader.GetStatus(), LWKReadError::eNoError);
  EXPECT_EQ(reader.GetIntegerSpace(), CIntegerSpace(12, -34));
  EXPECT_FALSE(reader.AllHaveStations());
  EXPECT_TRUE(reader.AllHaveElevations());
  EXPECT_EQ(store.GetCount(), 1u);
}

}  // namespace
