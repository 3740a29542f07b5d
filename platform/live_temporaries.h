// The temporary files that exist now, by name, in a table that a signal
// handler can walk: it takes no lock, allocates nothing and calls nothing but
// the removal it is given.
#pragma once

#include <string>

namespace sondrel::platform {

// Holds a name until it is released; -1 when the table is full or the name
// too long, and then the name is not removed on a signal.
int HoldLiveTemporary(const std::string& path);
void ReleaseLiveTemporary(int slot);

// Removes every held name with remove, once each; safe in a signal handler
// and on another thread while the program goes on.
void RemoveLiveTemporaries(void (*remove)(const char* path));

// From now on, the signals that end a program from outside (an interrupt, a
// termination, a hangup; a console's Ctrl-C, Ctrl-Break or close on Windows)
// first remove every held name, then end the program as they would have.
void RemoveLiveTemporariesOnSignals();

}  // namespace sondrel::platform
