#pragma once
// The grade program's answers to the device handlers' questions (CDeviceHandlerServices): the
// machine's feature states, type and flags, the application's run mode and simulation flag, and
// the I/O manager's handler records through the machine queries; and the lift sensor handlers'
// machine facts (LiftSensorServices.h), read from the machine configuration at each question.

// Registers them; the run mode is the application's (1 demonstration), fixed at start-up.
void RegisterMachineHandlerServices(int runMode);
// Withdraws them: the handlers' questions get their defaults again.
void UnregisterMachineHandlerServices();
