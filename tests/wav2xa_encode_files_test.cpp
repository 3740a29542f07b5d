// EncodeFiles in the test's own process: what a run has to say comes back in
// its outcome, in order, and nothing of it goes to standard error behind the
// caller's back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encoder/src/encode_files.h"
#include "tests/support/case_name.h"
#include "tests/support/replace_all.h"
#include "tests/support/test_folder.h"
#include "tests/support/wav_builder.h"

using namespace sondrel::encoder;

namespace {

// Standard error, caught while the run goes on.
class TCaughtStandardError {
 public:
  TCaughtStandardError() {
    std::fflush(stderr);
    Saved = dup(STDERR_FILENO);
    Caught = std::tmpfile();
    dup2(fileno(Caught), STDERR_FILENO);
  }
  ~TCaughtStandardError() {
    std::fflush(stderr);
    dup2(Saved, STDERR_FILENO);
    close(Saved);
    std::fclose(Caught);
  }
  std::string Text() {
    std::fflush(stderr);
    std::string text;
    std::rewind(Caught);
    for (int c = std::fgetc(Caught); c != EOF; c = std::fgetc(Caught)) {
      text += static_cast<char>(c);
    }
    return text;
  }

 private:
  int Saved;
  std::FILE* Caught;
};

struct TNoticeCase {
  const char* Name;
  std::vector<std::string> Inputs;
  TRunProblem Problem;
  std::vector<std::string> Notices;  // "{dir}" for the folder
};

const TNoticeCase kNoticeCases[] = {
    // A partial last frame, then a track of another rate: both, in the
    // order the inputs come.
    {"DroppedThenResampled",
     {"half.wav", "at22k.wav"},
     TRunProblem::None,
     {"{dir}half.wav: the last 2 bytes of the \"data\" chunk are a partial sample frame and are "
      "left out",
      "{dir}at22k.wav: resampled from 22050 Hz to 44100 Hz"}},
    // A refused run keeps what it said before the refusal.
    {"NoticeBeforeTheProblem",
     {"half.wav", "missing.wav"},
     TRunProblem::CannotOpen,
     {"{dir}half.wav: the last 2 bytes of the \"data\" chunk are a partial sample frame and are "
      "left out"}},
};

class EncodeFilesNotices : public testing::TestWithParam<TNoticeCase> {};

TEST_P(EncodeFilesNotices, ComeBackInTheOutcome) {
  const TNoticeCase& c = GetParam();
  TTestFolder folder;
  TBytes half = EncodeValues(Layout(1, 2, 16), ValuesOf(ToneFrames(4000, 440, 660, 8000)));
  half.push_back(0x11);
  half.push_back(0x22);
  folder.Add(
      {{"half.wav", WavWithData(Layout(1, 2, 16), half)},
       {"at22k.wav", WavWithData(Layout(1, 2, 16, false, 22050),
                                 EncodeValues(Layout(1, 2, 16, false, 22050),
                                              ValuesOf(ToneFrames(2000, 300, 300, 8000))))}});
  TOptions options;
  options.Output = folder.Path + "out.XA";
  options.Pcm = true;
  for (const std::string& input : c.Inputs) {
    options.Inputs.push_back(folder.Path + input);
  }
  TCaughtStandardError standardError;
  const TEncodeOutcome outcome = EncodeFiles(options, nullptr);
  EXPECT_EQ(standardError.Text(), "");
  EXPECT_EQ(outcome.Problem, c.Problem);
  std::vector<std::string> expected;
  for (const std::string& notice : c.Notices) {
    expected.push_back(ReplaceAll(notice, "{dir}", folder.Path));
  }
  EXPECT_EQ(outcome.Notices, expected);
}

INSTANTIATE_TEST_SUITE_P(EncodeFiles, EncodeFilesNotices, testing::ValuesIn(kNoticeCases),
                         TCaseName());

}  // namespace
