#pragma once
// The keys that configure one proportional controller output (a slope, grade, elevation or
// steering cylinder): null point, inversion, the drives at full scale and the gain, and for a
// steering output the point at which its deviation is evaluated.
//
// A set's key names are its prefix followed directly by the member word, with no separator put
// in: "Machine.CurbMachine.Controllers.FrontGrade." gives "...FrontGrade.MaxDrive", and
// "Machine.Paver.Controller.Slope" gives "Machine.Paver.Controller.SlopeMaxDrive". These are the
// names the settings file stores.
//
// A set is a record of key handles; assigning one set to another copies the handles, so the
// copy reads and writes the other set's keys (the current kerb-and-gutter sets work so).

#include <string>

#include "settings/KeyID.h"

namespace kavren {

class CControllerOutputKeys {
 public:
  // Declares NullPoint, InvertOutput, MaxDrive, MinDrive and Gain in that order and binds the
  // handles; a key that exists already keeps its entry (and its value, unless that still equals
  // an old default that the declaration changes).
  void Initialise(store::CAppSettings& store, const std::string& prefix, bool invertOutputDefault);

  store::CKeyID<int> NullPoint;
  store::CKeyIDint<bool> InvertOutput;
  store::CKeyID<int> MaxDrive;
  store::CKeyID<int> MinDrive;
  store::CKeyID<double> Gain;
};

class CSteeringControllerKeys : public CControllerOutputKeys {
 public:
  void Initialise(store::CAppSettings& store, const std::string& prefix, double controlPointOffsetDefault,
                  bool invertOutputDefault);

  // Metres along the machine's axis from its reference point: ahead for front steering, behind
  // for rear steering.
  store::CKeyID<double> ControlPointOffset;
};

}  // namespace kavren
