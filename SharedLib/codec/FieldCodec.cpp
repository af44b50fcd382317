#include "SharedLib/codec/FieldCodec.h"

#include <cstring>

namespace {

bool PatternPresent(DWORD pattern, DWORD mask) {
  const DWORD bits = pattern & 0xFF;
  return (bits & mask & 0xFF) == bits;
}

// Counts the field and says whether `size` bytes may be transferred now; a field that does not
// fit stops the cursor. The size is computed in 32 bits so that n x 4 cannot wrap.
bool BeginField(FieldCursor* cursor, bool present, DWORD size) {
  if (!cursor || cursor->m_lFieldCount < 0) return false;
  const LONG before = cursor->m_lFieldCount++;
  if (!present) return false;
  if (cursor->m_wBytesLeft < size) {
    cursor->m_lFieldCount = ~before;
    return false;
  }
  return true;
}

void Advance(FieldCursor* cursor, DWORD size) {
  cursor->m_pPosition += size;
  cursor->m_wBytesLeft = static_cast<WORD>(cursor->m_wBytesLeft - size);
}

void StoreBigEndian(BYTE* out, DWORD value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<BYTE>(value);
    value >>= 8;
  }
}

DWORD LoadBigEndian(const BYTE* in, int bytes) {
  DWORD value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | in[i];
  return value;
}

}  // namespace

void InitFieldCursor(FieldCursor* cursor, void* buffer, WORD size) {
  cursor->m_pPosition = static_cast<BYTE*>(buffer);
  cursor->m_wBytesLeft = buffer ? size : 0;
  cursor->m_lFieldCount = 0;
}

void PutFieldBytes(FieldCursor* cursor, const void* bytes, WORD n, bool present) {
  if (!BeginField(cursor, present, n)) return;
  if (n) std::memcpy(cursor->m_pPosition, bytes, n);
  Advance(cursor, n);
}

void PutFieldByte(FieldCursor* cursor, BYTE value, DWORD pattern, DWORD mask) {
  PutFieldBytes(cursor, &value, 1, PatternPresent(pattern, mask));
}

void PutFieldWords16(FieldCursor* cursor, const WORD* values, WORD n, bool present) {
  const DWORD size = 2u * n;
  if (!BeginField(cursor, present, size)) return;
  for (WORD i = 0; i < n; ++i) StoreBigEndian(cursor->m_pPosition + 2 * i, values[i], 2);
  Advance(cursor, size);
}

void PutFieldWords32(FieldCursor* cursor, const DWORD* values, WORD n, bool present) {
  const DWORD size = 4u * n;
  if (!BeginField(cursor, present, size)) return;
  for (WORD i = 0; i < n; ++i) StoreBigEndian(cursor->m_pPosition + 4 * i, values[i], 4);
  Advance(cursor, size);
}

void PutFieldUInt32(FieldCursor* cursor, DWORD value, DWORD pattern, DWORD mask) {
  PutFieldWords32(cursor, &value, 1, PatternPresent(pattern, mask));
}

void PutFieldBlock(FieldCursor* cursor, const void* bytes, WORD n, DWORD pattern, DWORD mask) {
  PutFieldBytes(cursor, bytes, n, PatternPresent(pattern, mask));
}

void GetFieldBytes(FieldCursor* cursor, void* out, WORD n, bool present) {
  if (!BeginField(cursor, present, n)) return;
  if (n) std::memcpy(out, cursor->m_pPosition, n);
  Advance(cursor, n);
}

void GetFieldByte(FieldCursor* cursor, BYTE* out, DWORD pattern, DWORD mask) {
  GetFieldBytes(cursor, out, 1, PatternPresent(pattern, mask));
}

void GetFieldUInt16(FieldCursor* cursor, WORD* out, DWORD pattern, DWORD mask) {
  if (!BeginField(cursor, PatternPresent(pattern, mask), 2)) return;
  *out = static_cast<WORD>(LoadBigEndian(cursor->m_pPosition, 2));
  Advance(cursor, 2);
}

void GetFieldWords32(FieldCursor* cursor, DWORD* out, WORD n, bool present) {
  const DWORD size = 4u * n;
  if (!BeginField(cursor, present, size)) return;
  for (WORD i = 0; i < n; ++i) out[i] = LoadBigEndian(cursor->m_pPosition + 4 * i, 4);
  Advance(cursor, size);
}

void GetFieldUInt32(FieldCursor* cursor, DWORD* out, DWORD pattern, DWORD mask) {
  GetFieldWords32(cursor, out, 1, PatternPresent(pattern, mask));
}

void GetFieldString(FieldCursor* cursor, char* out, WORD n, DWORD pattern, DWORD mask) {
  if (!BeginField(cursor, PatternPresent(pattern, mask), n)) return;
  if (out) {
    if (n) std::memcpy(out, cursor->m_pPosition, n);
    out[n] = 0;
  }
  Advance(cursor, n);
}
