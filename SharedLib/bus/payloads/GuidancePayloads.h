#pragma once
// Guidance: stationing and offset, best-element searches and the horizontal, vertical and reach parameters.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CStationingAndOffset;
class CBestElementSearch;
class CBestElementResult;
class CHorizontalGuidanceParameters;
class CVerticalGuidanceParameters;
class CReachGuidanceParameters;
