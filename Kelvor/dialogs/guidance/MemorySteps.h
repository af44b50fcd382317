#pragma once
// The run screen's steps of the excavator's depth, slope and dual slope memories: the current
// memory moved by n increments (events 153 and 154 of the run screen, while no memories dialog is
// open), written back in one change set and backed up.
//
// A slope is stepped as the memories dialog steps it: on the grade ratio (the tangent), or by the
// arctangent of the increment when grades are shown in degrees, never by adding the ratio to the
// stored angle. A step that would carry a memory past the dialog's limits (depth +-33000 m, a
// grade ratio of +-99999) stores nothing, so the dialog never meets a memory it refuses. UI
// thread.

namespace guidance {

constexpr double kDepthMemoryLimit = 33000;       // metres, either way
constexpr double kSlopeMemoryRatioLimit = 99999;  // rise over run, either way
constexpr int kGradeUnitsDegrees = 3;             // the "Display.Units.Grade" code of degrees

// The depth moved by `steps` increments; false (out unchanged) beyond the limits.
bool StepDepthValue(double depth, int steps, double increment, double* out);
// The grade angle moved by `steps` increments of rise over run (`gradeUnits` the display code);
// false (out unchanged) beyond the limits.
bool StepSlopeAngle(double angle, int steps, double increment, int gradeUnits, double* out);

enum class EMemoryStep {
  eStored,      // the stepped memory was written and backed up
  eNoMemory,    // the stored index is outside the list, or no increment is set
  eOutOfLimits  // the step would leave the limits: nothing stored
};

// The depth memory increment as the display units step it: the stored length (metres, kept as
// set whatever the units) rounded to the decimals they show; 0 when none is set.
double ReadDepthMemoryIncrement();

// The run screen's operations: read the list, its current index and the increment
// ("DepthMemoryAdjustmentIncrement" or "SlopeMemoryAdjustmentIncrement" of Common\Navigation),
// step the current memory (the dual slope's grade only) and store it.
EMemoryStep StepDepthMemory(int steps);
EMemoryStep StepSlopeMemory(int steps);
EMemoryStep StepDualSlopeMemory(int steps);

}  // namespace guidance
