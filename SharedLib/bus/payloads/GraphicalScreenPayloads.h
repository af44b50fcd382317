#pragma once
// The graphical screens' repaints, windows, selection mode, rendering context and cursor.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

enum EGraphicalSelectionMode : int;
class CGraphicalScreenRepaintMessage;
class CGraphicalScreenWindowMessage;
class CRenderingContext;
class CCursorPosition;
