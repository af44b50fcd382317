#pragma once
// Opening paged design containers, flat or OLE, with the result codes and log lines of the
// design readers. Log lines go to the default trace category.

#include <string>

#include "NavigationEngineLib/storage/SimpleStorage.h"

// The codes of OpenStorageFile, OpenChildStorage and OpenStorageStream.
enum EStorageOpenCode : int {
  eStorageOpened = 0,
  eStorageNotFound = 1,
  eStorageShareViolation = 2,
  eStorageFailed = 3,
  eStorageOutOfMemory = 5,
};

// A flat container when the file is one, else the OLE compound file; null with *hr.
CSimpleStorage* OpenStructuredStorage(const std::string& path, HRESULT* hr);
// With `log`, a successful open is logged with the time it took; every failure but "not found"
// is logged with its result.
CSimpleStorage* OpenStorageFile(const std::string& path, int* code, bool log);
CSimpleStorage* OpenChildStorage(const std::string& name, CSimpleStorage* parent, int* code);
// Null at once without a storage; "not found" (code 1) is not logged.
CSimpleStream* OpenStorageStream(const CPageKey& key, CSimpleStorage* storage, int* code);
