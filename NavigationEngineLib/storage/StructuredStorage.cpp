/*
 * Turns a path, a child name or a page key into an open storage or stream. A file is first probed
 * as a flat container and goes to the OLE reader only when the probe says no. The openers then
 * reduce the HRESULT to a small result code and log failures other than "not found".
 */
#include "NavigationEngineLib/storage/StructuredStorage.h"

#include "NavigationEngineLib/storage/CompoundStorage.h"
#include "NavigationEngineLib/storage/IStorage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

// Results without a case of their own collapse to eStorageFailed, so the exact HRESULT of such a
// failure survives only in the log line.
int CodeOf(HRESULT hr) {
  switch (hr) {
    case S_OK: return eStorageOpened;
    case STG_E_FILENOTFOUND: return eStorageNotFound;
    case STG_E_SHAREVIOLATION: return eStorageShareViolation;
    case STG_E_INSUFFICIENTMEMORY: return eStorageOutOfMemory;
    default: return eStorageFailed;
  }
}

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

}  // namespace

CSimpleStorage* OpenStructuredStorage(const std::string& path, HRESULT* hr) {
  CFlatContainerLayout layout;
  if (ProbeFlatContainer(path, &layout)) {
    *hr = S_OK;
    return new CCompoundStorage(path, layout);
  }
  std::shared_ptr<COleCompoundFile> file = COleCompoundFile::Open(path, hr);
  return file ? new CIStorage(std::move(file), COleCompoundFile::kRoot, nullptr) : nullptr;
}

CSimpleStorage* OpenStorageFile(const std::string& path, int* code, bool log) {
  const DWORD start = GetCurrentTickCount();
  HRESULT hr = S_OK;
  CSimpleStorage* storage = OpenStructuredStorage(path, &hr);
  *code = CodeOf(hr);
  // Success is judged by the pointer, failure by the mapped code.
  if (storage && log) {
    WriteTrace(Info(), "IStorage: Storage object \"%s\" opened in %dms", path.c_str(),
               static_cast<int>(GetCurrentTickCount() - start));
  } else if (!storage && *code != eStorageNotFound) {
    WriteTrace(Info(), "IStorage: Attempt to open \"%s\" failed with error code 0x%X", path.c_str(),
               static_cast<unsigned>(hr));
  }
  return storage;
}

CSimpleStorage* OpenChildStorage(const std::string& name, CSimpleStorage* parent, int* code) {
  // Preset so that a null parent reads as "not found" and stays unlogged, whereas
  // OpenStorageStream answers a null storage with eStorageFailed.
  HRESULT hr = STG_E_FILENOTFOUND;
  CSimpleStorage* child = parent ? parent->OpenSubStorage(name, &hr) : nullptr;
  *code = CodeOf(hr);
  if (!child && *code != eStorageNotFound)
    WriteTrace(Info(), "IStorage: Attempt to open \"%s\" failed with error code 0x%X", name.c_str(),
               static_cast<unsigned>(hr));
  return child;
}

CSimpleStream* OpenStorageStream(const CPageKey& key, CSimpleStorage* storage, int* code) {
  if (!storage) {
    *code = eStorageFailed;
    return nullptr;
  }
  HRESULT hr = S_OK;
  // A stream that was returned counts as opened whatever hr holds; hr is mapped only when the
  // pointer is null.
  CSimpleStream* stream = storage->OpenStream(key, &hr);
  *code = stream ? eStorageOpened : CodeOf(hr);
  if (!stream && *code != eStorageNotFound)
    WriteTrace(Info(), "IStream: Attempt to open \"%s\" failed with error code 0x%X", FormatPageKeyName(key).c_str(),
               static_cast<unsigned>(hr));
  return stream;
}
