#pragma once
// The machine position and its status, circle fits, training jumps and position processing.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CMachinePosition;
class CMachinePositionStatus;
class CCircleFitProgress;
class CTrainingModeJumpPosition;
class CProcessPositionRequest;
class CProcessPositionResponse;
