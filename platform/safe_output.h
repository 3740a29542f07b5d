// A whole file written under a temporary name beside its final one, flushed,
// and only then given its name: a reader never sees a part of it, and an old
// file of that name stays until the new one is complete. One small record owns
// the temporary name: commit renames it, rollback removes it.
#pragma once

#include <string>

#include "files.h"

struct TSafeOutput {
  TSafeOutput() = default;
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;
  // Rolls back what was neither committed nor rolled back.
  ~TSafeOutput();

  TFile File;  // written with WriteBytes between begin and commit
  std::string FinalPath;
  std::string TemporaryPath;  // empty when no temporary file is held
};

// Creates the temporary file beside finalPath under a name of its own,
// "<final path>.<program>-<process>-<n>.tmp", that no other file has.
bool BeginSafeOutput(TSafeOutput& output, const std::string& finalPath, const std::string& program);

enum class TCommitOutcome { Committed, WriteFailed, TargetExists, MoveFailed };
// Flushes and closes the temporary file and gives it its final name. Without
// replace, an existing file of that name is kept and TargetExists comes back.
// On any failure the temporary file is removed.
TCommitOutcome CommitSafeOutput(TSafeOutput& output, bool replace);

// Closes and removes the temporary file; the final name is left as it was.
void RollbackSafeOutput(TSafeOutput& output);
