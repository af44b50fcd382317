#pragma once
// The QYJ receiver's information, sensor data and stop events.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CQYJInfo;
class CQYJSensorData;
class CQYJStopWithCompleteEvent;
class CQXJQYJData;
