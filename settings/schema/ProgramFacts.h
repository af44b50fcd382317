#pragma once
// Process-wide facts the application fixes once at start-up, before the sections are built,
// and that the settings schema declares from.

// The brand code of this run; the schema only asks whether it is 2.
void SetBrandCode(int brand);
int GetBrandCode();

// Set by the command line's "jxo" switch (and "memtest="): serial port numbers go up to 3.
void SetSystemTypeFlag(bool on);
bool GetSystemTypeFlag();
