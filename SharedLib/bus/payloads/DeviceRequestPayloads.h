#pragma once
// The I/O manager's heartbeat and the requests and responses to device handlers (devices/framework).
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CIOManagerHeartbeat;
class CRequest;
class CRequestUpdate;
class CResponse;
class CParamEditQueryRequest;
class CParamEditQueryResponse;
