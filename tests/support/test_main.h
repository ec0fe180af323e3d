// The main of every test program: it runs the program's start-up routine
// once before the tests and again after each test, once the process state
// and every hook are back as the program finds them (ResetProcessState), so
// no test sees what another set, in any order.
#pragma once

namespace vq::test {

// Defined once per test program (its startup.cpp): the start-up wiring that
// program's libraries need, as a real program's start-up routine does it.
// Runs many times, so it must be idempotent.
void StartTestProgram();

}  // namespace vq::test
