#pragma once
// GPS information, diagnostics, satellites and positions, and the antenna's position.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

class CGPSInfo;
class CGPSDiagnosticInfo;
class CSatelliteDataArray;
enum ESatelliteDOPDataEvent : int;
class CLLH;
class CAntennaPositionDetails;
