#pragma once
// OptionalFunction: a device handler's data output for one kind of reading: the function called
// for every reading and whether someone set it. An unset output calls a function that does
// nothing. Copying copies both.
//
// A device assembly that attaches outputs after it built the handler gives the handler a
// forwarder to a shared output (MakeSharedOutput), so that attaching later reaches the handler.

#include <functional>
#include <memory>

template <class Arg>
struct OptionalFunction {
  std::function<void(Arg)> m_function = [](Arg) {};
  bool m_bSet = false;

  void operator()(Arg value) const { m_function(value); }
  void Assign(std::function<void(Arg)> function) {
    m_function = std::move(function);
    m_bSet = true;
  }
};

template <class Arg>
std::shared_ptr<OptionalFunction<Arg>> MakeSharedOutput() {
  return std::make_shared<OptionalFunction<Arg>>();
}

// A callable for a handler's constructor that calls the shared output.
template <class Arg>
std::function<void(Arg)> ForwardTo(const std::shared_ptr<OptionalFunction<Arg>>& output) {
  return [output](Arg value) { (*output)(value); };
}
