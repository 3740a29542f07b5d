// Progress lines on standard output, and the two failures that stop a run.
#pragma once

#include <string_view>

// Writes text without a line end; on a terminal it shows at once.
void Print(std::string_view text);
// Writes text and the CR LF that ends every console line on every platform.
void PrintLine(std::string_view text);
// Writes out whatever is still buffered; stops the run when that fails.
void FlushConsole();

// Ends the process with status 1 after one message on standard error.
[[noreturn]] void StopRun(std::string_view message);
