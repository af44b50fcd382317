#pragma once
// How the CAN driver libraries declare their entry points: C names, exported from the library
// (everything else in it is hidden), the default calling convention.

#define QUENRIX_CAN_DRIVER_ENTRY extern "C" __attribute__((visibility("default")))
