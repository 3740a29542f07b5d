// Writes a whole file under a temporary name beside it and gives it its name
// only when complete: no reader ever sees a partial file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sondrel::encoder {

struct TBytePiece {
  const void* Bytes;
  size_t Count;
};

enum class TWriteProblem { None, CannotCreate, WriteFailed, TargetExists, MoveFailed };

// The pieces in order make the file. Without replace, an existing file of
// that name stays as it was. On any failure the temporary file is removed.
TWriteProblem WriteWholeOutput(const std::string& path, const std::vector<TBytePiece>& pieces,
                               bool replace);

}  // namespace sondrel::encoder
