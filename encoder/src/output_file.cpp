#include "encoder/src/output_file.h"

#include "platform/files.h"
#include "platform/safe_output.h"

namespace sondrel::encoder {

TWriteProblem WriteWholeOutput(const std::string& path, const std::vector<TBytePiece>& pieces,
                               bool replace) {
  platform::TSafeOutput output;
  if (!platform::BeginSafeOutput(output, path)) {
    return TWriteProblem::CannotCreate;
  }
  for (const TBytePiece& piece : pieces) {
    size_t moved = 0;
    if (!platform::WriteBytes(output.File, piece.Bytes, piece.Count, moved)) {
      platform::RollbackSafeOutput(output);
      return TWriteProblem::WriteFailed;
    }
  }
  switch (platform::CommitSafeOutput(output, replace)) {
    case platform::TCommitOutcome::Committed:
      return TWriteProblem::None;
    case platform::TCommitOutcome::WriteFailed:
      return TWriteProblem::WriteFailed;
    case platform::TCommitOutcome::TargetExists:
      return TWriteProblem::TargetExists;
    case platform::TCommitOutcome::MoveFailed:
      return TWriteProblem::MoveFailed;
  }
  return TWriteProblem::WriteFailed;
}

}  // namespace sondrel::encoder
