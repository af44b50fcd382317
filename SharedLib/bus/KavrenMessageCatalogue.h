#pragma once
// The message types of the paving program, in its own handler order (MessageCatalogue.h says how
// a program's list is chosen). Empty until the paving program's shell brings its first receiver;
// its rows are then the types its receivers and the shared libraries built for it publish and
// handle, each a row "X((Type))" as in KelvorMessageCatalogue.h.

#include "SharedLib/bus/MessagePayloads.h"

#define QM_KAVREN_MESSAGE_CATALOGUE(X)
