// The Windows Latin code page for the narrow-text readers, and the block pools' registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Kelvor/sync/SharedOperations.h"
#include "SharedLib/bus/BlockPoolRegistry.h"
#include "SharedLib/bus/FixedBlockPool.h"

namespace {

// Code page 1252 holds the euro sign, curly quotes and more at 0x80 to 0x9F.
TEST(CodePageAndPools, TheWindowsLatinCodePageHasItsOwnUpperCharacters) {
  struct Case {
    const char* text;   // UTF-8
    const char* bytes;  // null: no form in the code page
  };
  for (const Case& c : {Case{"\xE2\x82\xACq", "\x80q"}, Case{"\xC5\xB8", "\x9F"},
                        Case{"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, Case{"\xC5\x81q", nullptr}}) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    char* result = WideToAnsiBuffer(buffer, c.text, sizeof buffer, kCodePageLatin1);
    if (!c.bytes) {
      EXPECT_EQ(result, nullptr) << c.text;
      continue;
    }
    ASSERT_EQ(result, buffer) << c.text;
    EXPECT_STREQ(buffer, c.bytes) << c.text;
    // The rest of the buffer was cleared.
    EXPECT_TRUE(std::all_of(buffer + std::strlen(c.bytes), buffer + sizeof buffer, [](char b) { return b == 0; }))
        << c.text;
  }
}

TEST(CodePageAndPools, ANewPoolEntersTheRegistryAtTheEndWithNothingMade) {
  const size_t before = GetBlockPoolRegistry().size();
  CFixedBlockPool* pool = new CFixedBlockPool(96);
  ASSERT_EQ(GetBlockPoolRegistry().size(), before + 1);
  EXPECT_EQ(GetBlockPoolRegistry().back(), pool);
  EXPECT_EQ(pool->GetBlockSize(), 96u);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  EXPECT_EQ(pool->GetInUseCount(), 0);
}

}  // namespace
