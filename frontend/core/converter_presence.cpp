#include "frontend/core/converter_presence.h"

namespace sondrel::frontend {

void TestConverterPresence(const TPresenceTestSteps& steps) {
  if (!steps.FileExists(kConverterFileName))
    steps.ShowMessage(kConverterMissingMessage);
  if (!steps.FileExists(kConverterFileName))
    steps.Close();
}

}  // namespace sondrel::frontend
