#include "presence_test.h"

void TestConverterPresence(const TPresenceTestSteps& steps) {
  if (!steps.FileExists(kConverterFileName))
    steps.ShowMessage(kConverterMissingMessage);
  if (!steps.FileExists(kConverterFileName))
    steps.Close();
}
