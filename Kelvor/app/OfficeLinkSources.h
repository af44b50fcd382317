#pragma once
// The office link connection as the shell builds it: its settings, position, ping facts and
// folders taken from the program.

#include <memory>

#include "host/win/WinTypes.h"

class CThreadedModule;
class CKelvorRegKey;
struct SDiagnosticsFacts;

// The machine connection over the machine application settings key.
std::shared_ptr<CThreadedModule> CreateMachineConnection(HANDLE startEvent, CKelvorRegKey* machine);
// The facts of the diagnostics file and page, read from the settings and the program's state.
SDiagnosticsFacts GatherProgramDiagnosticsFacts();
