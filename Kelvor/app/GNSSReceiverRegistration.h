#pragma once
// The grade program's answers to the GNSS receiver handlers' questions (GNSSReceiverMachineFacts.h
// in devices/): the machine facts, read from the machine configuration and the settings at the
// moment a handler asks; the machine's antenna phase-centre store (Kelvor/machine/Machine.h) for
// the offsets the receivers report; and the sink of the receiver status decoder's base-station
// warnings, which become message boxes for the operator.

#include "devices/handlers/GNSSReceiverMachineFacts.h"

// The facts as the machine configuration answers them now; the run mode is the application's
// (1 demonstration: the receivers are assumed present).
CGNSSReceiverMachineFacts ReadGNSSReceiverMachineFacts(int runMode);
// The master receiver's mount (1 left, 2 right, 3 centre, 4 cab, 0 unknown): from the mast mounting
// location on a machine with a 3D mast sensor, else the side of the one fitted mast.
int GetMasterReceiverMount();

// Registers them, with the run mode fixed at start-up.
void RegisterGNSSReceiverServices(int runMode);
// Withdraws them: the handlers get their defaults again.
void UnregisterGNSSReceiverServices();
