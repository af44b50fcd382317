#pragma once
// Validation of a whole road and the vertical alignment read from it. Vertical grades are rise
// over run except in the vertical arc, which works with grade angles.

#include "NavigationEngineLib/road/Alignment.h"

// Every computed horizontal coordinate must lie strictly between worldMin and worldMax.
int alignment_ValidateRoad(ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error, double worldMax, double worldMin);
int alignment_ComputeVertical(std::vector<ALIGNMENT_NODE>& vertical, size_t index, ALIGNMENT_ERROR* error);
int alignment_ElevationAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, double station,
                                 double* elevation);

// Template applications (lists 2, 3) and superelevation applications (list 4) against the
// horizontal extents; template definitions; binding applications to definitions by name.
int alignment_ValidateApplications(ALIGNMENT_ROAD* road, int list, ALIGNMENT_ERROR* error);
int alignment_ValidateTemplates(const ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error);
int alignment_MatchTemplateApplications(ALIGNMENT_ROAD* road, int list, ALIGNMENT_ERROR* error);
