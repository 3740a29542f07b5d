// The start-up of sondrel: the application object, its title, Form1, the event loop.
#include "frontend/components/application_win32.h"
#include "frontend/sondrel/form1_win32.h"

using namespace sondrel::frontend;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application->Initialize();
  Application->SetTitle("Sondrel");
  if (!Application->CreateForm(Form1))
    return 1;
  return Application->Run();
}
