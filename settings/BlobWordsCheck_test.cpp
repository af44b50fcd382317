// Registry blobs and the fixed-size raw registry values, held against their stated forms.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/RegistryBlob.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

std::vector<BYTE> Bytes(const CRegistryBlob& blob) {
  return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
}

TEST(WordsBlobTimestamp, StampIsTheFirstFourBytesLittleEndian) {
  const BYTE stampOnly[] = {0x78, 0x56, 0x34, 0x12};
  CRegistryBlob plain;
  plain.SetData(4, stampOnly);
  CRegistryTimestampedBlob stamped;
  plain.ToTimestamped(&stamped);
  EXPECT_EQ(0x12345678, stamped.GetTimestamp());
  EXPECT_EQ(0, stamped.GetSize());
  CRegistryBlob back;
  stamped.ToPlain(&back);
  EXPECT_EQ(Bytes(plain), Bytes(back));

  const BYTE withData[] = {1, 0, 0, 0, 9, 8};
  plain.SetData(6, withData);
  plain.ToTimestamped(&stamped);
  EXPECT_EQ(1, stamped.GetTimestamp());
  EXPECT_EQ((std::vector<BYTE>{9, 8}), Bytes(stamped));

  CRegistryTimestampedBlob other = stamped;
  EXPECT_TRUE(other == stamped);
  other.SetTimestamp(2);
  EXPECT_FALSE(other == stamped);

  EXPECT_FALSE(BlobsEqual(&plain, nullptr));
  EXPECT_FALSE(BlobsEqual(nullptr, nullptr));
  EXPECT_TRUE(BlobsEqual(&plain, &plain));
  CRegistryBlob copy(plain);
  const CRegistryBlob& same = copy;  // assigning a blob to itself keeps its bytes
  copy = same;
  EXPECT_TRUE(BlobsEqual(&plain, &copy));
}

TEST(WordsRawRegistry, FixedSizeReadersFillTheStartOfAShorterValueAndFailOnALongerOne) {
  CTemporaryHive hive;
  const std::string path = "Software\\Test\\Raw";
  const DWORD four = 0x04030201;
  ASSERT_TRUE(WriteRegistryBinary4(path, "Four", &four));
  BYTE buffer24[24];
  std::memset(buffer24, 0xEE, sizeof buffer24);
  ASSERT_TRUE(ReadRegistryBinary24(path, "Four", buffer24));
  EXPECT_EQ(0x01, buffer24[0]);
  EXPECT_EQ(0x04, buffer24[3]);
  EXPECT_EQ(0xEE, buffer24[4]);  // the rest is left as it was

  BYTE buffer2[2] = {0, 0};
  EXPECT_FALSE(ReadRegistryBinary2(path, "Four", buffer2));
  const WORD two = 0xBEEF;
  ASSERT_TRUE(WriteRegistryBinary2(path, "Two", &two));
  ASSERT_TRUE(ReadRegistryBinary2(path, "Two", buffer2));
  EXPECT_EQ(0xEF, buffer2[0]);
  EXPECT_EQ(0xBE, buffer2[1]);

  const double coord[3] = {1.5, -2, 1e308};
  ASSERT_TRUE(WriteRegistryBinary24(path, "Coord", coord));
  double read[3] = {};
  ASSERT_TRUE(ReadRegistryBinary24(path, "Coord", read));
  EXPECT_EQ(0, std::memcmp(coord, read, sizeof coord));
  EXPECT_FALSE(ReadRegistryBinary24(path, "Missing", read));
  EXPECT_FALSE(ReadRegistryBinary24("Software\\Test\\NoSuchKey", "Coord", read));
}

}  // namespace
