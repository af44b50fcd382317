#pragma once
// The check that every test program carries (ProcessStateCheck.cpp): after each test it compares
// the process-wide state that a test can leave behind with what it was when the test started, and
// fails the test that changed it, naming what was left. A test program runs all its tests in one
// process, so whatever one test leaves changes what the next one sees. The host's own state is
// read by the check itself; a library above the host adds the state it owns from its test support,
// as a probe that the check compares or as a restorer that puts the state back.

#include <map>
#include <string>

namespace host::testing {

// A description of each piece of state, by its name. A piece whose description changed, or that
// is gone, after a test counts as left behind; a piece that appears does not (state that only
// grows describes itself in one piece).
using ProcessState = std::map<std::string, std::string>;
using ProcessStateProbe = void (*)(ProcessState* state);

// Adds a probe that the check runs before and after every test; for static initialisers of test
// support. All a probe reads should be cheap.
bool AddProcessStateProbe(ProcessStateProbe probe);

// Process-wide state that the check puts back after every test instead of failing the test that
// changed it: `save` runs as each test starts and `restore` as it ends, before the probes read
// what the test left. For state that tests change as a matter of course and that must not reach
// the next test (the settings store's values); for static initialisers of test support.
bool AddProcessStateRestorer(void (*save)(), void (*restore)());

}  // namespace host::testing
