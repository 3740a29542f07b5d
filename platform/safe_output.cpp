#include "platform/safe_output.h"

#include "platform/directory.h"
#include "platform/live_temporaries.h"
#include "platform/system_errors.h"

namespace sondrel::platform {

namespace {

// Names of other runs are passed over, up to this many.
constexpr int kNameAttempts = 100;

}  // namespace

TSafeOutput::~TSafeOutput() {
  RollbackSafeOutput(*this);
}

bool BeginSafeOutput(TSafeOutput& output, const std::string& finalPath) {
  RollbackSafeOutput(output);
  output.SystemError = 0;
  const std::string stem = finalPath.substr(0, DirectoryPartLength(finalPath)) + ".sondrel-" +
                           std::to_string(CurrentProcessId()) + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    // Held before the file exists, so that no signal comes between its
    // creation and its entry; the name carries this process's number.
    const int slot = HoldLiveTemporary(name);
    const TCreateNewOutcome created = CreateNewFile(output.File, name);
    if (created == TCreateNewOutcome::Created) {
      output.FinalPath = finalPath;
      output.TemporaryPath = name;
      output.LiveSlot = slot;
      KeepPermissionsOf(output.File, finalPath);
      return true;
    }
    output.SystemError = LastSystemError();
    ReleaseLiveTemporary(slot);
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
  // Flushed before a rename that replaces a file, so that a crash cannot put
  // the older file's name on contents that never reached the medium. A new
  // output is not: what a crash loses of it is made again from its input, and
  // the flush would take as long as the whole conversion. A file that appears
  // between this look and the rename is replaced unflushed. On Windows the
  // flush is FlushFileBuffers, and the move needs no MOVEFILE_WRITE_THROUGH:
  // a rename within one folder is never the copy that it flushes.
  const bool replacing = replace && PathState(output.FinalPath) != TPathState::Missing;
  if (!(replacing ? FlushAndCloseFile(output.File) : CloseFile(output.File))) {
    output.SystemError = LastSystemError();
    RollbackSafeOutput(output);
    return TCommitOutcome::WriteFailed;
  }
  const TMoveOutcome moved = MoveFileIntoPlace(output.TemporaryPath, output.FinalPath, replace);
  if (moved != TMoveOutcome::Moved) {
    output.SystemError = LastSystemError();
    RollbackSafeOutput(output);
    return moved == TMoveOutcome::TargetExists ? TCommitOutcome::TargetExists
                                               : TCommitOutcome::MoveFailed;
  }
  ReleaseLiveTemporary(output.LiveSlot);
  output.LiveSlot = -1;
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
  ReleaseLiveTemporary(output.LiveSlot);
  output.LiveSlot = -1;
}

}  // namespace sondrel::platform
