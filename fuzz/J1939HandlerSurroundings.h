#pragma once
// What a target that feeds one J1939 device handler keeps from one input to the next: the
// handler's test bench (a registry on a fresh hive with its sections built, the handler services)
// and the J1939 bench (the display's node, which claims its address over a quarter of a second
// of epochs, and the device-handler bench). Made for every input they cost far more than the
// input itself, so a short run got through only a few dozen inputs; made once, each input pays
// only for its own handler. They are made on the first input and live as long as the process.
//
// The handler of each input is made afresh, so what one input taught a handler does not reach the
// next; what a handler wrote into the registry does (as it would on the machine).

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace fuzz {

template <class HandlerBench>
struct CJ1939HandlerSurroundings {
  HandlerBench m_handlerBench;
  testing_can::CJ1939DeviceHandlerTestBench m_bench;

  // Drops what the input sent and the connection records it published, which would otherwise
  // pile up with every input. (The response log keeps two words a response; inputs make few.)
  void EndInput() {
    m_bench.TakeSent();
    m_bench.m_handlers.m_infos.Clear();
  }
};

}  // namespace fuzz
