// A whole file written under a temporary name in its final folder and only
// then given its name: a reader never sees a part of it, and an old file of
// that name stays until the new one is complete; when one is replaced, the new
// one is flushed to the medium first, so that not even a crash loses both.
// A new file is not flushed: a crash may cut it short, as it may cut short
// what cp or a shell's redirection writes. One small record owns
// the temporary name: commit renames it, rollback removes it, and while it
// exists a signal that ends the program removes it too (live_temporaries.h).
#pragma once

#include <string>

#include "platform/files.h"

namespace sondrel::platform {

struct TSafeOutput {
  TSafeOutput() = default;
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;
  // Rolls back what was neither committed nor rolled back.
  ~TSafeOutput();

  TFile File;  // written with WriteBytes between begin and commit
  std::string FinalPath;
  std::string TemporaryPath;  // empty when no temporary file is held
  int LiveSlot = -1;
  // The system's reason for the last begin or commit that failed.
  int SystemError = 0;
};

// Creates the temporary file in finalPath's folder under a short hidden name
// of its own, ".sondrel-<process>-<n>.tmp", that no file has yet: it fits
// wherever the final name fits, says what it is, and a later run passes over
// one that a killed run left. An existing file of the final name gives the
// temporary file its permissions, so that a replaced file keeps them.
bool BeginSafeOutput(TSafeOutput& output, const std::string& finalPath);

enum class TCommitOutcome { Committed, WriteFailed, TargetExists, MoveFailed };
// Closes the temporary file, flushed first where a file of the final name
// exists and replace is given, and gives it its final name. Without
// replace, an existing file of that name is kept and TargetExists comes back.
// On any failure the temporary file is removed.
TCommitOutcome CommitSafeOutput(TSafeOutput& output, bool replace);

// Closes and removes the temporary file; the final name is left as it was.
void RollbackSafeOutput(TSafeOutput& output);

}  // namespace sondrel::platform
