#pragma once
// Paving guidance: design plane approximation, entity store, plan-view map space, design loads,
// the navigation engine, start positions and the guidance line view.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CDesignPlaneApproximation;
class CGraphicalEntityStoreMessage;
class CPlanViewMapIntegerSpace;
class CLoadDesignMessage;
class CNavigationEngineMessage;
class CStartPosition;
class CGuidanceLineViewPoints;
class CGuidanceLineViewPosition;
