#include "SharedLib/codec/Md5.h"

#include <cstring>

namespace {

constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// clang-format off
constexpr int kShift[64] = {  // one row per round
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5,  9, 14, 20, 5,  9, 14, 20, 5,  9, 14, 20, 5,  9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};
// clang-format on

inline DWORD RotateLeft(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

// One step: a = b + ((a + f(b, c, d) + x[k] + t) <<< s). The four rounds are unrolled so the
// compiler keeps the state in registers.
template <typename F>
inline void Step(F f, DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD t, int s) {
  a = b + RotateLeft(a + f(b, c, d) + x + t, s);
}

inline DWORD RoundF(DWORD b, DWORD c, DWORD d) { return d ^ (b & (c ^ d)); }
inline DWORD RoundG(DWORD b, DWORD c, DWORD d) { return c ^ (d & (b ^ c)); }
inline DWORD RoundH(DWORD b, DWORD c, DWORD d) { return b ^ c ^ d; }
inline DWORD RoundI(DWORD b, DWORD c, DWORD d) { return c ^ (b | ~d); }

template <typename F>
inline void Round(F f, DWORD& a, DWORD& b, DWORD& c, DWORD& d, const DWORD x[16], int first, int step, int index) {
  // index: the message word of the round's first step; step: how it moves from one step to the next.
  for (int i = 0; i < 16; i += 4) {
    const int n = index + i;
    Step(f, a, b, c, d, x[(first + step * i) & 15], kSine[n], kShift[n]);
    Step(f, d, a, b, c, x[(first + step * (i + 1)) & 15], kSine[n + 1], kShift[n + 1]);
    Step(f, c, d, a, b, x[(first + step * (i + 2)) & 15], kSine[n + 2], kShift[n + 2]);
    Step(f, b, c, d, a, x[(first + step * (i + 3)) & 15], kSine[n + 3], kShift[n + 3]);
  }
}

void Transform(DWORD state[4], const BYTE block[64]) {
  DWORD x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<DWORD>(block[4 * i]) | (static_cast<DWORD>(block[4 * i + 1]) << 8) |
           (static_cast<DWORD>(block[4 * i + 2]) << 16) | (static_cast<DWORD>(block[4 * i + 3]) << 24);
  }
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  Round(RoundF, a, b, c, d, x, 0, 1, 0);
  Round(RoundG, a, b, c, d, x, 1, 5, 16);
  Round(RoundH, a, b, c, d, x, 5, 3, 32);
  Round(RoundI, a, b, c, d, x, 0, 7, 48);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5Init(MD5_CTX* context) {
  context->m_adwCount[0] = context->m_adwCount[1] = 0;
  context->m_adwState[0] = 0x67452301;
  context->m_adwState[1] = 0xefcdab89;
  context->m_adwState[2] = 0x98badcfe;
  context->m_adwState[3] = 0x10325476;
  std::memset(context->m_abBuffer, 0, sizeof context->m_abBuffer);
  std::memset(context->m_abDigest, 0, sizeof context->m_abDigest);
}

void Md5Update(MD5_CTX* context, const void* bytes, size_t length) {
  const BYTE* in = static_cast<const BYTE*>(bytes);
  size_t used = (context->m_adwCount[0] >> 3) & 0x3F;
  const uint64_t bits = ((static_cast<uint64_t>(context->m_adwCount[1]) << 32) | context->m_adwCount[0]) +
                        (static_cast<uint64_t>(length) << 3);
  context->m_adwCount[0] = static_cast<DWORD>(bits);
  context->m_adwCount[1] = static_cast<DWORD>(bits >> 32);
  if (used) {
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(context->m_abBuffer + used, in, take);
    used += take;
    in += take;
    length -= take;
    if (used < 64) return;
    Transform(context->m_adwState, context->m_abBuffer);
  }
  for (; length >= 64; in += 64, length -= 64) Transform(context->m_adwState, in);
  if (length) std::memcpy(context->m_abBuffer, in, length);
}

void Md5Final(MD5_CTX* context) {
  BYTE length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = static_cast<BYTE>(context->m_adwCount[0] >> (8 * i));
    length[4 + i] = static_cast<BYTE>(context->m_adwCount[1] >> (8 * i));
  }
  const size_t used = (context->m_adwCount[0] >> 3) & 0x3F;
  static const BYTE kPadding[64] = {0x80};
  Md5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  Md5Update(context, length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) context->m_abDigest[4 * i + j] = static_cast<BYTE>(context->m_adwState[i] >> (8 * j));
  }
}
