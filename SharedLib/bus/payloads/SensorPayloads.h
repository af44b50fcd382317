#pragma once
// Sensor and valve module reports: laser strikes, bench information, software ids, feature status.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CRawLaserStrike;
class CQJ655BenchInfo;
class CK7W3SoftwareID;
class CKWOBLFeatureStatus;
