// The driver's checks: one "ok" or "not ok" line each, and the count of both.
#pragma once

#include <functional>
#include <sstream>
#include <string>

void Check(bool ok, const std::string& name, const std::string& detail = "");

template <class A, class B>
void CheckEqual(const A& actual, const B& expected, const std::string& name) {
  std::ostringstream detail;
  detail << "got '" << actual << "', want '" << expected << "'";
  Check(actual == expected, name, detail.str());
}

// Polls until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds);

// Prints the counts; the exit status of the run.
int CheckSummary();
