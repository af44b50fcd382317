#pragma once
// The settings the position calculator reads at construction and on configuration changes 0
// (blade focus) and 40 (GNSS accuracy): from the settings registry, or the schema's defaults when
// the registry is not open.

#include "Kelvor/position/GNSSReceiverData.h"
#include "Kelvor/position/PositionBenchServices.h"

// Machine.GPS: accuracy mode and limits, missing-position allowance, low-accuracy filter length,
// SBAS in coarse mode and the fixed-baseline test (honoured only in a simulation run).
CGNSSSettings ReadGNSSSettings(bool simulationRun, bool twoReceivers);
// Navigation BladeFocus (0 to 2).
int ReadBladeFocus();
// Application DisplayItemFilterLength (0 to 100, default 3).
unsigned ReadBladeRollFilterLength();
// What a bench reads and writes of the settings registry: Navigation DivergeLimit_20081007, the
// Lasers transmitter position, BenchPoint and ExpectedOffsetFromGPS (then configuration change 28).
// The entered bench height and its adjustment belong to the vertical guidance settings, which
// their owner adds.
CPositionBenchServices ReadBenchServices();
