#pragma once
// The program's answers to the valve tune and the valve calibration launcher: the machine's masts,
// the controls state, the display units and the 2D vertical guidance settings that the tune
// switches to laser. Registered at start-up.

// Installs the valve tune's services and the valve calibration hooks.
void RegisterValveWorkServices();
