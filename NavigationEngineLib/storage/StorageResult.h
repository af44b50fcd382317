/*
 * Gives the codes that storages hand back through their `hr` arguments; in the 32-bit LONG of
 * Windows the failures are negative and success is 0.
 */
#pragma once
// The result codes of the structured-storage calls, with their Windows values.

#include "host/win/WinTypes.h"

using HRESULT = LONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
// The flat container's OpenStream reports any failed index load this way, a refusal by the memory
// budget included.
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019u);
constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);
