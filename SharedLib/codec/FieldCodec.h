#pragma once
// A cursor that writes or reads a message field by field in a fixed caller's buffer, multi-byte
// numbers most significant byte first.
//
// Every call is one field and is counted, whether or not the field is present. A field that does
// not fit stops the message: the counter becomes the complement of its value before that field
// (-1 - n for field n, counting from 0) and every later call does nothing, so the counter tells
// afterwards how far the message got.
//
// Presence: a flag (transfer when true), or a bit pattern and a mask, each taken as its low 8
// bits (transfer when every bit of the pattern is set in the mask).

#include "host/win/WinTypes.h"

struct FieldCursor {
  BYTE* m_pPosition;
  WORD m_wBytesLeft;
  LONG m_lFieldCount;  // negative once a field did not fit
};

void InitFieldCursor(FieldCursor* cursor, void* buffer, WORD size);

// ---- Writing
void PutFieldBytes(FieldCursor* cursor, const void* bytes, WORD n, bool present);
void PutFieldByte(FieldCursor* cursor, BYTE value, DWORD pattern, DWORD mask);
void PutFieldWords16(FieldCursor* cursor, const WORD* values, WORD n, bool present);
void PutFieldWords32(FieldCursor* cursor, const DWORD* values, WORD n, bool present);
void PutFieldUInt32(FieldCursor* cursor, DWORD value, DWORD pattern, DWORD mask);
void PutFieldBlock(FieldCursor* cursor, const void* bytes, WORD n, DWORD pattern, DWORD mask);

// ---- Reading
void GetFieldBytes(FieldCursor* cursor, void* out, WORD n, bool present);
void GetFieldByte(FieldCursor* cursor, BYTE* out, DWORD pattern, DWORD mask);
void GetFieldUInt16(FieldCursor* cursor, WORD* out, DWORD pattern, DWORD mask);
void GetFieldWords32(FieldCursor* cursor, DWORD* out, WORD n, bool present);
void GetFieldUInt32(FieldCursor* cursor, DWORD* out, DWORD pattern, DWORD mask);
// Copies n bytes and a terminating NUL (out needs n + 1 bytes); a null out only skips n bytes.
void GetFieldString(FieldCursor* cursor, char* out, WORD n, DWORD pattern, DWORD mask);

// ---- Single present values
inline void PutFieldByteValue(FieldCursor* cursor, BYTE value) { PutFieldBytes(cursor, &value, 1, true); }
inline void PutFieldUInt16Value(FieldCursor* cursor, WORD value) { PutFieldWords16(cursor, &value, 1, true); }
inline void PutFieldUInt32Value(FieldCursor* cursor, DWORD value) { PutFieldWords32(cursor, &value, 1, true); }
inline void GetFieldByteValue(FieldCursor* cursor, BYTE* out) { GetFieldBytes(cursor, out, 1, true); }
inline void GetFieldBytesValue(FieldCursor* cursor, void* out, WORD n) { GetFieldBytes(cursor, out, n, true); }
inline void GetFieldUInt32Value(FieldCursor* cursor, DWORD* out) { GetFieldWords32(cursor, out, 1, true); }
