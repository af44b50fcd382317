#pragma once
// The design entities of the views: guidable lines, profile, cross-section and plan, avoidance zones, backdrops.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CGuidableLine;
class CProfileDesignEntities;
class CCrossSectionDesignEntities;
class CPlanViewDesignEntities;
class CAvoidanceZoneEntities;
class CNearestAvoidZoneDistance;
class CDXFEntities;
