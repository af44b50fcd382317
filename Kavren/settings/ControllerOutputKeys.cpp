/*
 * Binds the handles of a controller set to store keys under the set's prefix, with their defaults
 * and limits; a steering set declares the common keys first and then its offset.
 */
#include "Kavren/settings/ControllerOutputKeys.h"

#include "Kavren/settings/KeyAttributes.h"

namespace kavren {

void CControllerOutputKeys::Initialise(store::CAppSettings& store, const std::string& prefix,
                                       bool invertOutputDefault) {
  NullPoint.Initialise(store, prefix + "NullPoint", NumberKey(0, -50, 50));
  InvertOutput.Initialise(store, prefix + "InvertOutput", NumberKey(invertOutputDefault ? 1 : 0));
  MaxDrive.Initialise(store, prefix + "MaxDrive", NumberKey(200));
  MinDrive.Initialise(store, prefix + "MinDrive", NumberKey(-200));
  // Nullable has to be switched on here, because a default of 0.5 does not make the record
  // nullable by itself.
  Gain.Initialise(store, prefix + "Gain", WithNullable(NumberKey(0.5, 0, 1), true));
}

void CSteeringControllerKeys::Initialise(store::CAppSettings& store, const std::string& prefix,
                                         double controlPointOffsetDefault, bool invertOutputDefault) {
  CControllerOutputKeys::Initialise(store, prefix, invertOutputDefault);
  ControlPointOffset.Initialise(store, prefix + "ControlPointOffset", NumberKey(controlPointOffsetDefault));
}

}  // namespace kavren
