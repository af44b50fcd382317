#pragma once
// The loaded design: its file, reference surfaces, active profile, design plane and alignments.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

class CDesignFileDetails;
class CReferenceSurfaceList;
class CActiveProfile;
class CDesignPlaneParameters;
class CNamedAlignmentNameList;
enum ELiftStyleFromRoad : int;
