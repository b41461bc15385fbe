#pragma once

#include <map>
#include <string>

// What the listener LeftStateCheck compares before and after each test and each
// test suite.
namespace testsupport {

// Process-wide state that a test could leave for the tests after it, by name,
// printed: the settings, the working directory, the environment, the overlay
// text renderer, the common texture table and the 3D camera.
using ProcessWideState = std::map<std::string, std::string>;

ProcessWideState processWideState();

// Every difference, a line each ("\n  name: was ..., left ..."); empty when none.
std::string stateChanges(ProcessWideState const& before, ProcessWideState const& after);

} // namespace testsupport
