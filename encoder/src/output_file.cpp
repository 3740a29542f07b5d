#include "encoder/src/output_file.h"

#include "platform/files.h"
#include "platform/safe_output.h"

TWriteProblem WriteWholeOutput(const std::string& path, const std::vector<TBytePiece>& pieces,
                               bool replace) {
  TSafeOutput output;
  if (!BeginSafeOutput(output, path)) {
    return TWriteProblem::CannotCreate;
  }
  for (const TBytePiece& piece : pieces) {
    size_t moved = 0;
    if (!WriteBytes(output.File, piece.Bytes, piece.Count, moved)) {
      RollbackSafeOutput(output);
      return TWriteProblem::WriteFailed;
    }
  }
  switch (CommitSafeOutput(output, replace)) {
    case TCommitOutcome::Committed:
      return TWriteProblem::None;
    case TCommitOutcome::WriteFailed:
      return TWriteProblem::WriteFailed;
    case TCommitOutcome::TargetExists:
      return TWriteProblem::TargetExists;
    case TCommitOutcome::MoveFailed:
      return TWriteProblem::MoveFailed;
  }
  return TWriteProblem::WriteFailed;
}
