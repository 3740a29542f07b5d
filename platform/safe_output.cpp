#include "safe_output.h"

namespace {

// Names of other runs are passed over, up to this many.
constexpr int kNameAttempts = 100;

}  // namespace

TSafeOutput::~TSafeOutput() {
  RollbackSafeOutput(*this);
}

bool BeginSafeOutput(TSafeOutput& output, const std::string& finalPath,
                     const std::string& program) {
  RollbackSafeOutput(output);
  const std::string stem =
      finalPath + "." + program + "-" + std::to_string(CurrentProcessId()) + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    const TCreateNewOutcome created = CreateNewFile(output.File, name);
    if (created == TCreateNewOutcome::Created) {
      output.FinalPath = finalPath;
      output.TemporaryPath = name;
      return true;
    }
    if (created == TCreateNewOutcome::Failed) {
      return false;
    }
  }
  return false;
}

TCommitOutcome CommitSafeOutput(TSafeOutput& output, bool replace) {
  if (output.TemporaryPath.empty()) {
    return TCommitOutcome::WriteFailed;
  }
  // Flushed before the rename, so that a crash cannot leave the new name on
  // an empty file.
  if (!FlushAndCloseFile(output.File)) {
    RollbackSafeOutput(output);
    return TCommitOutcome::WriteFailed;
  }
  const TMoveOutcome moved = MoveFileIntoPlace(output.TemporaryPath, output.FinalPath, replace);
  if (moved != TMoveOutcome::Moved) {
    RollbackSafeOutput(output);
    return moved == TMoveOutcome::TargetExists ? TCommitOutcome::TargetExists
                                               : TCommitOutcome::MoveFailed;
  }
  output.TemporaryPath.clear();
  return TCommitOutcome::Committed;
}

void RollbackSafeOutput(TSafeOutput& output) {
  if (output.File.Handle != -1) {
    CloseFile(output.File);
  }
  if (!output.TemporaryPath.empty()) {
    RemoveFile(output.TemporaryPath);
    output.TemporaryPath.clear();
  }
}
