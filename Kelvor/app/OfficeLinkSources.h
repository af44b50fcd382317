#pragma once
// The office link connection as the shell builds it: its settings, position, ping facts and
// folders taken from the program.

#include <functional>
#include <memory>
#include <string>

#include "host/win/WinTypes.h"

class CThreadedModule;
class CKelvorRegKey;
struct SDiagnosticsFacts;

// The machine connection over the machine application settings key.
std::shared_ptr<CThreadedModule> CreateMachineConnection(HANDLE startEvent, CKelvorRegKey* machine);
// The facts of the diagnostics file and page, read from the settings and the program's state;
// gncText gives the device handlers' diagnostic text (empty: that section is left out).
SDiagnosticsFacts GatherProgramDiagnosticsFacts(const std::function<std::string()>& gncText);
// The same, with the text the device handlers answer to the diagnostic text request (request 72,
// waited for up to 1000 ms).
SDiagnosticsFacts GatherProgramDiagnosticsFacts();
std::string RequestGNCDiagnosticText();
