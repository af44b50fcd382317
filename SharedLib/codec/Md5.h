#pragma once
// The MD5 message digest (RFC 1321), as the machine controller's challenge answer needs it.

#include "host/win/WinTypes.h"

struct MD5_CTX {
  DWORD m_adwCount[2];  // message length in bits, low word first
  DWORD m_adwState[4];  // A, B, C, D
  BYTE m_abBuffer[64];  // the block being filled
  BYTE m_abDigest[16];  // set by Md5Final
};

void Md5Init(MD5_CTX* context);
void Md5Update(MD5_CTX* context, const void* bytes, size_t length);
// Pads, appends the length and stores the digest (A to D, each little-endian) in m_abDigest.
void Md5Final(MD5_CTX* context);
