#include "bench/wav_file.h"

#include "encoder/src/wav_reader.h"
#include "platform/files.h"

using namespace sondrel::platform;
using namespace sondrel::encoder;

bool ReadWavFileFrames(const char* path, TStereoSamples& samples) {
  TFile file;
  if (!OpenFileForReading(file, path)) {
    return false;
  }
  const TInputBytes source = FileSource(file, FileLength(file));
  TWavFormat format;
  const bool read = ReadWavFormat(source, format).Problem == TWavProblem::None &&
                    ReadWavSamples(source, format, samples).Problem == TWavProblem::None;
  CloseFile(file);
  return read;
}
