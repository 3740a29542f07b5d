#include "frontend/components/dialogs_win32.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace sondrel::frontend {

namespace {

// The longest path the dialog gives back, with room for the terminating zero.
constexpr DWORD kFileNameBufferSize = 32768;

// "description|pattern|..." as the dialog wants it: each part ended by a zero,
// the list by one more.
std::vector<char> DialogFilter(const std::string& filter) {
  std::vector<char> list(filter.begin(), filter.end());
  for (char& c : list) {
    if (c == '|')
      c = '\0';
  }
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

DWORD DialogFlags(unsigned options) {
  auto has = [&](TOpenOption option) { return (options & static_cast<unsigned>(option)) != 0; };
  // OFN_NOCHANGEDIR: the window's current directory, where the converter was
  // found, stays as it was whatever folder the user browses to.
  DWORD flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (has(TOpenOption::HideReadOnly))
    flags |= OFN_HIDEREADONLY;
  if (has(TOpenOption::EnableSizing))
    flags |= OFN_ENABLESIZING;
  if (has(TOpenOption::FileMustExist))
    flags |= OFN_FILEMUSTEXIST;
  if (has(TOpenOption::PathMustExist))
    flags |= OFN_PATHMUSTEXIST;
  if (has(TOpenOption::AllowMultiSelect))
    flags |= OFN_ALLOWMULTISELECT;
  return flags;
}

HHOOK gCentreHook = nullptr;

// Moves the message box to the centre of the screen as it is first activated.
LRESULT CALLBACK CentreMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = gCentreHook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char className[16] = {};
    GetClassNameA(box, className, sizeof className);
    if (std::string_view(className) == "#32770") {
      RECT frame;
      GetWindowRect(box, &frame);
      int width = frame.right - frame.left, height = frame.bottom - frame.top;
      SetWindowPos(box, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      UnhookWindowsHookEx(hook);
      gCentreHook = nullptr;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

TOpenDialog::TOpenDialog(const TComponentSettings& settings, HWND owner)
    : TComponent(settings), FileName(settings.FileName), Settings(settings), Owner(owner) {}

bool TOpenDialog::Execute() {
  std::vector<char> filter = DialogFilter(Settings.Filter);
  std::vector<char> file(kFileNameBufferSize, '\0');
  FileName.copy(file.data(), std::min<size_t>(FileName.size(), file.size() - 1));

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Owner;
  dialog.lpstrFilter = filter.data();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileNameBufferSize;
  dialog.lpstrDefExt = Settings.DefaultExt.empty() ? nullptr : Settings.DefaultExt.c_str();
  dialog.Flags = DialogFlags(Settings.Options);
  if (!GetOpenFileNameA(&dialog))
    return false;
  FileName = file.data();
  return true;
}

void ShowMessage(HWND owner, std::string_view title, std::string_view text) {
  gCentreHook = SetWindowsHookExA(WH_CBT, CentreMessageBox, nullptr, GetCurrentThreadId());
  MessageBoxA(owner, std::string(text).c_str(), std::string(title).c_str(), MB_OK);
  if (gCentreHook)
    UnhookWindowsHookEx(gCentreHook);
  gCentreHook = nullptr;
}

bool FileExists(std::string_view fileName) {
  DWORD attributes = GetFileAttributesA(std::string(fileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace sondrel::frontend
