#include "SharedLib/codec/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const BYTE digest[16]) {
  std::string text;
  char pair[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

std::string Digest(const std::string& message) {
  MD5_CTX context;
  Md5Init(&context);
  Md5Update(&context, message.data(), message.size());
  Md5Final(&context);
  return Hex(context.m_abDigest);
}

// The same deterministic bytes as the file that md5sum digested once (see below).
std::vector<BYTE> LargeMessage() {
  std::vector<BYTE> bytes(3 * 1024 * 1024 + 17);
  uint32_t state = 12345;
  for (BYTE& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<BYTE>(state >> 16);
  }
  return bytes;
}

TEST(Md5, ReproducesTheRfc1321TestSuite) {
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digest(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Md5, PaddingBoundariesMatchReferenceDigests) {
  // 55, 56, 63 and 64 bytes: the length fits in the last block, or needs one more.
  EXPECT_EQ(Digest(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(Digest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Digest(std::string(63, 'a')), "b06521f39153d618550606be297466d5");
  EXPECT_EQ(Digest(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWholeAndMatchMd5sum) {
  const std::vector<BYTE> bytes = LargeMessage();
  // md5sum of these bytes written to a file.
  const char* expected = "7934c6891a24db4966537637e7947f1b";
  MD5_CTX whole;
  Md5Init(&whole);
  Md5Update(&whole, bytes.data(), bytes.size());
  Md5Final(&whole);
  EXPECT_EQ(Hex(whole.m_abDigest), expected);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u, 4096u}) {
    MD5_CTX context;
    Md5Init(&context);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      Md5Update(&context, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    Md5Final(&context);
    EXPECT_EQ(Hex(context.m_abDigest), expected) << "pieces of " << piece;
  }
}

}  // namespace
