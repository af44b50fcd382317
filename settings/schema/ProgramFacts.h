#pragma once
// Process-wide facts the application fixes once at start-up, before the sections are built,
// and that the settings schema declares from.

#include <string>

// The brand code of this run; the schema only asks whether it is 2.
void SetBrandCode(int brand);
int GetBrandCode();

// Set by the command line's "jxo" switch (and "memtest="): serial port numbers go up to 3.
void SetSystemTypeFlag(bool on);
bool GetSystemTypeFlag();

// The host name of the office synchronisation service, the default of the machine's sync host
// entry: "sync.quenrix.example", a name under the reserved example domain that never resolves to
// a real server, unless set before the sections are built. For tests: the program keeps that
// name, and the operator sets the entry.
void SetOfficeSyncHostName(const std::string& hostName);
std::string GetOfficeSyncHostName();
