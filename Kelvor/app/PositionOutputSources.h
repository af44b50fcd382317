#pragma once
// The serial position outputs as the shell builds them: their port settings from the NMEA
// interface section and their inputs from the latest-message store.

#include <memory>

#include "host/win/WinTypes.h"

class CThreadedModule;
class CKelvorRegKey;

std::shared_ptr<CThreadedModule> CreateNMEAOutput(HANDLE startEvent, const CKelvorRegKey& section);
std::shared_ptr<CThreadedModule> CreateSnowGroomerOutput(HANDLE startEvent, const CKelvorRegKey& section);
