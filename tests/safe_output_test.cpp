// The safe output of the platform seam: an old file of the final name stays
// whole until the new one is committed, and every way out that is not a
// commit leaves no temporary file behind.
#include "platform/safe_output.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"

using namespace sondrel::platform;

namespace {

const TBytes kOld = Text("old contents");
const TBytes kNew = Text("the new file, longer than the old one");

// How a case ends the output once the new bytes are written.
enum class TEnding { CommitReplacing, CommitKeeping, Rollback, LeftToTheDestructor };

struct TSafeOutputCase {
  const char* Name;
  bool OldFileThere;
  TEnding Ending;
  TCommitOutcome Outcome;  // for the commits
  bool NewFileInPlace;     // else the folder keeps what it held
};

const TSafeOutputCase kCases[] = {
    {"CommitMakesANewFile", false, TEnding::CommitKeeping, TCommitOutcome::Committed, true},
    {"CommitReplacesTheOldFile", true, TEnding::CommitReplacing, TCommitOutcome::Committed, true},
    // The old file appeared after any check the program made: it is kept.
    {"CommitKeepsTheOldFile", true, TEnding::CommitKeeping, TCommitOutcome::TargetExists, false},
    {"RollbackKeepsTheOldFile", true, TEnding::Rollback, TCommitOutcome::Committed, false},
    {"AbandonedOutputIsRolledBack", true, TEnding::LeftToTheDestructor, TCommitOutcome::Committed,
     false},
};

TEST(SafeOutput, OldFileStaysUntilCommitAndNoTemporaryFileRemains) {
  for (const TSafeOutputCase& c : kCases) {
    TTestFolder folder;
    const std::string path = folder.Path + "out.XA";
    if (c.OldFileThere) {
      folder.Add({{"out.XA", kOld}});
    }
    const TFolderSnapshot before = folder.Snapshot();
    {
      TSafeOutput output;
      ASSERT_TRUE(BeginSafeOutput(output, path)) << c.Name;
      size_t moved = 0;
      ASSERT_TRUE(WriteBytes(output.File, kNew.data(), kNew.size(), moved)) << c.Name;
      // Nothing shows under the final name before the commit.
      EXPECT_TRUE(c.OldFileThere ? ReadWhole(path) == kOld : PathState(path) == TPathState::Missing)
          << c.Name;
      switch (c.Ending) {
        case TEnding::CommitReplacing:
          EXPECT_EQ(CommitSafeOutput(output, true), c.Outcome) << c.Name;
          break;
        case TEnding::CommitKeeping:
          EXPECT_EQ(CommitSafeOutput(output, false), c.Outcome) << c.Name;
          break;
        case TEnding::Rollback:
          RollbackSafeOutput(output);
          break;
        case TEnding::LeftToTheDestructor:
          break;
      }
    }
    if (c.NewFileInPlace) {
      ExpectOnlyWritten(before, folder.Snapshot(), {{"out.XA", kNew}});
    } else {
      ExpectOnlyWritten(before, folder.Snapshot(), {});
    }
  }
}

TEST(SafeOutput, BeginFailsWhereNoFileCanBeMade) {
  TTestFolder folder;
  TSafeOutput output;
  EXPECT_FALSE(BeginSafeOutput(output, folder.Path + "no such folder/out.XA"));
  EXPECT_TRUE(output.TemporaryPath.empty());
  ExpectOnlyWritten({}, folder.Snapshot(), {});
}

}  // namespace
