#include "output_file.h"

#include "encoder_platform.h"

TWriteProblem WriteWholeOutput(const std::string& path, const std::vector<TBytePiece>& pieces,
                               bool replace) {
  TEncoderFile file;
  std::string temporaryPath;
  if (!CreateTemporaryBeside(file, path, temporaryPath)) {
    return TWriteProblem::CannotCreate;
  }
  for (const TBytePiece& piece : pieces) {
    if (!WriteOutput(file, piece.Bytes, piece.Count)) {
      AbandonOutput(file);
      RemoveFile(temporaryPath);
      return TWriteProblem::WriteFailed;
    }
  }
  if (!FinishOutput(file)) {
    RemoveFile(temporaryPath);
    return TWriteProblem::WriteFailed;
  }
  const TMoveOutcome moved = MoveIntoPlace(temporaryPath, path, replace);
  if (moved != TMoveOutcome::Moved) {
    RemoveFile(temporaryPath);
    return moved == TMoveOutcome::TargetExists ? TWriteProblem::TargetExists
                                               : TWriteProblem::MoveFailed;
  }
  return TWriteProblem::None;
}
