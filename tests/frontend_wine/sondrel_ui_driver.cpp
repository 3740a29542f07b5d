// Drives the real sondrel.exe under Wine as a user would and inspects its
// windows through the Win32 API. Every case starts sondrel in a folder of its
// own, inside a job object, so that the case can end everything it started;
// every wait has a time bound.
//
//   sondrel_ui_driver ui SONDREL.EXE TOOL.EXE WORKFOLDER SCREENSHOT.png
//   sondrel_ui_driver resources SONDREL.EXE...
//   sondrel_ui_driver unpacked FOLDER WORKFOLDER
//
// In ui mode the layout case saves a picture of the window, title bar and all,
// as SCREENSHOT.png. The convert cases leave their XA and WAV files in
// WORKFOLDER\convert for the script to compare. The unpacked mode checks the
// programs of a release ZIP as unpacked into FOLDER: sondrel.exe started there
// finds TOOL.EXE beside it, and the two run the convert case.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "maker.h"

namespace {

int gPassed = 0;
int gFailed = 0;

void Check(bool ok, const std::string& name, const std::string& detail = "") {
  if (ok) {
    ++gPassed;
    std::printf("ok - %s\n", name.c_str());
  } else {
    ++gFailed;
    std::printf("not ok - %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
  std::fflush(stdout);
}

template <class A, class B>
void CheckEqual(const A& actual, const B& expected, const std::string& name) {
  std::ostringstream detail;
  detail << "got '" << actual << "', want '" << expected << "'";
  Check(actual == expected, name, detail.str());
}

// Polls until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Sleep(50);
  }
}

// The text of a window of another process: its caption, or a control's text,
// which only WM_GETTEXT gives across processes.
std::string WindowText(HWND window) {
  char text[1024] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

std::wstring WindowTextW(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &length);
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

bool FileThere(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return -1;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

struct TWindowSearch {
  DWORD Pid;
  std::string Class;
  HWND Found = nullptr;
};

BOOL CALLBACK FindTopWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TWindowSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->Pid && IsWindowVisible(window) && ClassOf(window) == search->Class) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

// sondrel started in a folder, inside a job that holds it and all it starts.
class TSondrel {
 public:
  TSondrel(const std::string& exe, const std::string& folder) {
    Job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, folder.c_str(), &startup, &Process)) {
      AssignProcessToJobObject(Job, Process.hProcess);
      ResumeThread(Process.hThread);
    }
  }
  ~TSondrel() {
    TerminateJobObject(Job, 1);
    if (Process.hProcess) {
      WaitForSingleObject(Process.hProcess, 5000);
      CloseHandle(Process.hProcess);
      CloseHandle(Process.hThread);
    }
    CloseHandle(Job);
  }
  bool Started() const { return Process.hProcess != nullptr; }

  // A visible top-level window of the process with the class, or null.
  HWND TopWindow(const std::string& className) const {
    TWindowSearch search{Process.dwProcessId, className};
    EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
  }
  // The form once it is up and active: a control of it has the focus, so its
  // OnActivate handler is already on its way, ahead of anything the case sends.
  HWND WaitForm(int milliseconds) const {
    HWND form = WaitTopWindow("TForm1", milliseconds);
    if (!form)
      return nullptr;
    WaitFor([&] { return IsChild(form, FocusOf(form)) != 0; }, milliseconds);
    Sleep(300);
    return form;
  }
  HWND WaitTopWindow(const std::string& className, int milliseconds) const {
    HWND found = nullptr;
    WaitFor([&] { return (found = TopWindow(className)) != nullptr; }, milliseconds);
    return found;
  }
  // A top-level dialog of the process other than 'except'.
  HWND WaitDialog(int milliseconds, HWND except = nullptr) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          found = TopWindow("#32770");
          return found && found != except;
        },
        milliseconds);
    return found != except ? found : nullptr;
  }
  bool WaitExit(int milliseconds, DWORD& exitCode) const {
    if (WaitForSingleObject(Process.hProcess, milliseconds) != WAIT_OBJECT_0)
      return false;
    GetExitCodeProcess(Process.hProcess, &exitCode);
    return true;
  }
  // For a failure's report: the process's top-level windows.
  void ListWindows() const { EnumWindows(ListTopWindow, static_cast<LPARAM>(Process.dwProcessId)); }
  static BOOL CALLBACK ListTopWindow(HWND window, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid)) {
      std::printf("#   window %s '%s'%s\n", ClassOf(window).c_str(), WindowText(window).c_str(),
                  IsWindowVisible(window) ? "" : " (hidden)");
      for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::printf("#     child %d %s '%s'%s\n", GetDlgCtrlID(child), ClassOf(child).c_str(),
                    WindowText(child).c_str(), IsWindowVisible(child) ? "" : " (hidden)");
      }
    }
    return TRUE;
  }
  bool Running() const { return WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT; }
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION Accounting() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    QueryInformationJobObject(Job, JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
    return info;
  }

 private:
  HANDLE Job = nullptr;
  PROCESS_INFORMATION Process{};
};

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

HWND ChildWithText(HWND parent, const std::string& className, const std::string& text) {
  for (HWND child : Children(parent)) {
    if (ClassOf(child) == className && WindowText(child) == text)
      return child;
  }
  return nullptr;
}

RECT ClientRectOf(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void PressKey(WORD key, bool shift) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD k, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = k;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift)
    add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift)
    add(VK_SHIFT, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The message box: caption "Sondrel", the text, one "OK" button, no icon, centred.
void CheckMessageBox(HWND box, const std::string& name) {
  CheckEqual(WindowText(box), std::string("Sondrel"), name + ": message box caption");
  const std::wstring expected =
      L"TOOL.exe n\u00E3o encontrado, o programa n\u00E3o ir\u00E1 funcionar.";
  bool textFound = false;
  int buttons = 0;
  std::string buttonText;
  bool icon = false;
  for (HWND child : Children(box)) {
    std::string kind = ClassOf(child);
    if (kind == "Static" && WindowTextW(child) == expected)
      textFound = true;
    if (kind == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child) && SendMessageA(child, STM_GETICON, 0, 0) != 0) {
      icon = true;
    }
    if (kind == "Button" && IsWindowVisible(child)) {
      ++buttons;
      buttonText = WindowText(child);
    }
  }
  Check(textFound, name + ": message box text");
  CheckEqual(buttons, 1, name + ": message box buttons");
  CheckEqual(buttonText, std::string("OK"), name + ": message box button text");
  Check(!icon, name + ": message box has no icon");
  RECT frame;
  GetWindowRect(box, &frame);
  int dx = (frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
  int dy = (frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
  Check(std::abs(dx) <= 1 && std::abs(dy) <= 1, name + ": message box centred on the screen",
        "off by " + std::to_string(dx) + ", " + std::to_string(dy));
}

void PressOk(HWND box) {
  HWND ok = ChildWithText(box, "Button", "OK");
  PostMessageA(ok ? ok : box, ok ? BM_CLICK : WM_COMMAND, ok ? 0 : IDOK, 0);
}

struct TPaths {
  std::string Sondrel;
  std::string Tool;
  std::string Work;
  std::string Screenshot;
};

// ---- A PNG of part of the screen: 8-bit RGB, the image data in stored
// (uncompressed) deflate blocks, which needs no compression library.

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBe32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBe32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

std::string PngFile(int width, int height, const std::vector<uint8_t>& rgbRows) {
  std::string header;
  PutBe32(header, width);
  PutBe32(header, height);
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string zlib("\x78\x01", 2);
  uint32_t a = 1, b = 0;  // Adler-32
  for (uint8_t byte : rgbRows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at < rgbRows.size() || at == 0; at += 65535) {
    size_t length = std::min<size_t>(65535, rgbRows.size() - at);
    bool last = at + length >= rgbRows.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(reinterpret_cast<const char*>(rgbRows.data()) + at, length);
    if (last)
      break;
  }
  PutBe32(zlib, b << 16 | a);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", "");
  return png;
}

// The window and a margin of the desktop around it, as the screen shows them.
bool SaveScreenshot(HWND window, const std::string& path) {
  RECT frame;
  GetWindowRect(window, &frame);
  InflateRect(&frame, 16, 16);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  bool copied = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  std::vector<uint8_t> rows;
  for (int y = 0; copied && y < height; ++y) {
    rows.push_back(0);  // filter: none
    const uint8_t* pixel = static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, pixel += 4) {
      rows.push_back(pixel[2]);
      rows.push_back(pixel[1]);
      rows.push_back(pixel[0]);
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied)
    return false;
  std::ofstream out(path, std::ios::binary);
  out << PngFile(width, height, rows);
  return static_cast<bool>(out);
}

std::string MakeFolder(const TPaths& paths, const std::string& name) {
  std::string folder = paths.Work + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// A case's folder with the converter beside where sondrel starts, as a user has it.
std::string MakeFolderWithConverter(const TPaths& paths, const std::string& name) {
  std::string folder = MakeFolder(paths, name);
  CopyFileA(paths.Tool.c_str(), (folder + "\\TOOL.EXE").c_str(), FALSE);
  return folder;
}

// The form of a started sondrel, checked to appear; null when it did not.
HWND WaitForWindow(const TSondrel& sondrel, const std::string& name) {
  HWND form = sondrel.WaitForm(20000);
  Check(form != nullptr, name + ": the window appears");
  return form;
}

// ---- Cases.

void CaseMissing(const TPaths& paths, const std::string& name, bool folderNamedTool) {
  std::string folder = MakeFolder(paths, name);
  if (folderNamedTool)
    CreateDirectoryA((folder + "\\TOOL.exe").c_str(), nullptr);
  TSondrel sondrel(paths.Sondrel, folder);
  Check(sondrel.Started(), name + ": sondrel starts");
  HWND box = sondrel.WaitDialog(20000);
  Check(box != nullptr, name + ": a message box appears");
  if (!box)
    return;
  CheckMessageBox(box, name);
  PressOk(box);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": the program ends after the box");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}

void CaseCopiedWhileShown(const TPaths& paths) {
  const std::string name = "appears";
  std::string folder = MakeFolder(paths, name);
  TSondrel sondrel(paths.Sondrel, folder);
  HWND box = sondrel.WaitDialog(20000);
  Check(box != nullptr, name + ": a message box appears");
  if (!box)
    return;
  Check(CopyFileA(paths.Tool.c_str(), (folder + "\\TOOL.exe").c_str(), FALSE) != 0,
        name + ": the converter is copied in");
  PressOk(box);
  Check(WaitFor([&] { return !IsWindow(box); }, 10000), name + ": the box closes");
  Sleep(1500);
  HWND form = sondrel.TopWindow("TForm1");
  Check(sondrel.Running() && form != nullptr, name + ": the window stays open");
  Check(sondrel.WaitDialog(500) == nullptr, name + ": no second message box");
  if (!form)
    return;
  Check(IsWindowEnabled(form) != 0, name + ": the window takes input again");
  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}

struct TExpectedControl {
  const char* Class;
  const char* Text;
  int Left, Top, Width, Height;  // a label's: its designed size
  DWORD StylesSet;
  DWORD StylesClear;
};

// In z-order, which is the tab order: the path box, "...", "Converter", the labels.
const TExpectedControl kControls[] = {
    {"Edit", "", 16, 16, 273, 21, ES_READONLY | ES_AUTOHSCROLL, WS_TABSTOP},
    {"Button", "...", 304, 16, 75, 25, WS_TABSTOP, 0},
    {"Button", "Converter", 96, 56, 201, 25, WS_TABSTOP, 0},
    {"Static", "Visite:", 112, 96, 28, 13, SS_NOTIFY | SS_LEFTNOWORDWRAP, WS_TABSTOP},
    {"Static", SONDREL_MAKER_HOST, 144, 96, 130, 13, SS_NOTIFY | SS_LEFTNOWORDWRAP, WS_TABSTOP},
};

// The text's size in "MS Sans Serif" of height -11, as an auto-sized label takes
// it. The driver makes the font itself: a font handle means nothing in another process.
SIZE TextSize(const std::string& text, bool underline) {
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           "MS Sans Serif");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT extent{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return {extent.right, extent.bottom};
}

void CheckLayout(const std::string& name, HWND form) {
  CheckEqual(WindowText(form), std::string("Sondrel - v1.0"), name + ": caption");
  RECT client;
  GetClientRect(form, &client);
  CheckEqual(client.right, 391l, name + ": client width");
  CheckEqual(client.bottom, 117l, name + ": client height");
  RECT frame;
  GetWindowRect(form, &frame);
  int dx = (frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
  int dy = (frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
  Check(std::abs(dx) <= 1 && std::abs(dy) <= 1, name + ": centred on the screen",
        "off by " + std::to_string(dx) + ", " + std::to_string(dy));
  LONG style = GetWindowLongA(form, GWL_STYLE);
  Check((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) ==
            (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
        name + ": title bar with system menu, minimise and maximise");
  Check(!(style & WS_THICKFRAME), name + ": a single, fixed border");
  CheckEqual(GetSysColor(COLOR_BTNFACE) == GetPixel(GetDC(form), 2, 2), true,
             name + ": button-face background");

  HWND owner = GetWindow(form, GW_OWNER);
  Check(owner && ClassOf(owner) == "TApplication" && WindowText(owner) == "Sondrel",
        name + ": the application window carries the title \"Sondrel\"");

  std::vector<HWND> children = Children(form);
  CheckEqual(children.size(), std::size(kControls), name + ": number of controls");
  for (size_t i = 0; i < children.size() && i < std::size(kControls); ++i) {
    const TExpectedControl& want = kControls[i];
    HWND child = children[i];
    std::string label = name + ": control " + std::to_string(i) + " (" + want.Text + ")";
    CheckEqual(ClassOf(child), std::string(want.Class), label + " class");
    CheckEqual(WindowText(child), std::string(want.Text), label + " text");
    RECT r = ClientRectOf(child);
    CheckEqual(r.left, static_cast<LONG>(want.Left), label + " left");
    CheckEqual(r.top, static_cast<LONG>(want.Top), label + " top");
    SIZE size{want.Width, want.Height};
    if (std::string(want.Class) == "Static") {
      // Grown to its text, never below its designed size.
      SIZE text = TextSize(want.Text, i == 4);
      size = {std::max(text.cx, size.cx), std::max(text.cy, size.cy)};
    }
    CheckEqual(r.right - r.left, size.cx, label + " width");
    CheckEqual(r.bottom - r.top, size.cy, label + " height");
    LONG childStyle = GetWindowLongA(child, GWL_STYLE);
    Check((childStyle & want.StylesSet) == want.StylesSet, label + " has its styles");
    Check((childStyle & want.StylesClear) == 0, label + " lacks the styles it must not have");
  }
  if (children.size() == std::size(kControls)) {
    std::printf("# label sizes: %ldx%ld and %ldx%ld\n",
                ClientRectOf(children[3]).right - ClientRectOf(children[3]).left,
                ClientRectOf(children[3]).bottom - ClientRectOf(children[3]).top,
                ClientRectOf(children[4]).right - ClientRectOf(children[4]).left,
                ClientRectOf(children[4]).bottom - ClientRectOf(children[4]).top);
  }
}

void CaseLayout(const TPaths& paths) {
  const std::string name = "layout";
  std::string folder = MakeFolderWithConverter(paths, name);
  TSondrel sondrel(paths.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  Sleep(1000);
  Check(sondrel.WaitDialog(300) == nullptr, name + ": no message box when the converter is there");
  CheckLayout(name, form);

  std::vector<HWND> children = Children(form);
  if (children.size() != std::size(kControls))
    return;
  HWND edit = children[0], browse = children[1], convert = children[2];
  CheckEqual(FocusOf(form) == browse, true, name + ": \"...\" has the focus first");
  SetForegroundWindow(form);
  PressKey(VK_TAB, false);
  Check(WaitFor([&] { return FocusOf(form) == convert; }, 3000), name + ": Tab goes to Converter");
  PressKey(VK_TAB, false);
  Check(WaitFor([&] { return FocusOf(form) == browse; }, 3000), name + ": Tab goes back to ...");
  PressKey(VK_TAB, true);
  Check(WaitFor([&] { return FocusOf(form) == convert; }, 3000), name + ": Shift+Tab to Converter");
  PressKey(VK_TAB, true);
  Check(WaitFor([&] { return FocusOf(form) == browse; }, 3000), name + ": Shift+Tab to ...");
  Check(FocusOf(form) != edit, name + ": the path box never takes the focus");
  PostMessageA(edit, WM_CHAR, 'x', 0);
  Sleep(300);
  CheckEqual(WindowText(edit), std::string(""), name + ": the path box cannot be typed into");

  Sleep(500);  // the focus frame and all drawn
  Check(SaveScreenshot(form, paths.Screenshot), name + ": screenshot saved", paths.Screenshot);

  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}

// The file name box of the open dialog (the Explorer-style combo, or the plain edit).
HWND FileNameBox(HWND dialog) {
  HWND combo = GetDlgItem(dialog, cmb13);
  if (combo) {
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    return edit ? edit : combo;
  }
  return GetDlgItem(dialog, edt1);
}

// Presses "...", types the name into the dialog and confirms or cancels.
bool ChooseInDialog(TSondrel& sondrel, HWND form, HWND browse, const std::string& typed,
                    bool confirm, const std::string& name, std::string* shownAtStart = nullptr) {
  PostMessageA(browse, BM_CLICK, 0, 0);
  HWND dialog = sondrel.WaitDialog(20000);
  Check(dialog != nullptr, name + ": the file dialog opens");
  if (!dialog)
    return false;
  Check(!IsWindowEnabled(form), name + ": the window waits for the dialog");
  HWND box = nullptr;
  WaitFor([&] { return (box = FileNameBox(dialog)) != nullptr; }, 5000);
  Check(box != nullptr, name + ": the dialog has a file name box");
  if (!box)
    return false;
  if (shownAtStart)
    *shownAtStart = WindowText(box);
  HWND types = GetDlgItem(dialog, cmb1);
  if (types) {
    CheckEqual(SendMessageA(types, CB_GETCOUNT, 0, 0), 1ll, name + ": one filter entry");
    wchar_t entry[256] = {};
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    CheckEqual(Narrow(entry), std::string("Driver Parallel Lines Audio File (*.XA)"),
               name + ": the filter's description");
  }
  HWND readOnly = GetDlgItem(dialog, chx1);
  Check(!readOnly || !IsWindowVisible(readOnly), name + ": no read-only check box");
  Check((GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME) != 0,
        name + ": the dialog can be resized");
  if (confirm) {
    SetWindowTextA(box, typed.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  } else {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  bool closed = WaitFor([&] { return !IsWindow(dialog); }, 10000);
  Check(closed, name + ": the dialog closes");
  if (!closed)
    sondrel.ListWindows();
  return closed;
}

void CaseDialog(const TPaths& paths) {
  const std::string name = "dialog";
  std::string folder = MakeFolderWithConverter(paths, name);
  TSondrel sondrel(paths.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  std::vector<HWND> children = Children(form);
  if (children.size() != std::size(kControls))
    return;
  HWND edit = children[0], browse = children[1];

  // A name typed without an extension gets ".XA" (the system's dialog adds it
  // when the file with it is there).
  std::ofstream(folder + "\\Song.XA").put('\n');
  const std::string chosen = folder + "\\Song.XA";
  if (!ChooseInDialog(sondrel, form, browse, folder + "\\Song", true, name + " (typed)"))
    return;
  // Letter case aside, as Windows names files (Wine's dialog takes the filter's
  // extension, lowered, for the default one).
  auto same = [](const std::string& a, const std::string& b) {
    return _stricmp(a.c_str(), b.c_str()) == 0;
  };
  Check(same(WindowText(edit), chosen), name + ": a name typed without extension gets .XA",
        "got '" + WindowText(edit) + "'");

  // Cancelling keeps the path; the dialog starts from the last confirmed choice.
  std::string shown;
  const std::string before = WindowText(edit);
  if (!ChooseInDialog(sondrel, form, browse, "", false, name + " (cancel)", &shown))
    return;
  Check(same(shown, chosen) || same(shown, "Song.XA"),
        name + ": the dialog starts from the last choice", "it shows '" + shown + "'");
  CheckEqual(WindowText(edit), before, name + ": cancel keeps the path");
  Check(IsWindowEnabled(form) && sondrel.WaitDialog(300) == nullptr,
        name + ": no OnActivate message after the dialog closes");

  // A name of no existing file is taken as typed, and replaces the first choice.
  const std::string missing = folder + "\\Nothing here.XA";
  if (!ChooseInDialog(sondrel, form, browse, missing, true, name + " (missing file)"))
    return;
  CheckEqual(WindowText(edit), missing, name + ": a missing file is taken, replacing the first");
  Check(sondrel.WaitDialog(300) == nullptr, name + ": no complaint about a missing file");
}

// Waits until the converter runs have ended: only sondrel is left in the job.
bool WaitConverterDone(TSondrel& sondrel, DWORD totalBefore, int milliseconds) {
  return WaitFor(
      [&] {
        auto info = sondrel.Accounting();
        return info.TotalProcesses > totalBefore && info.ActiveProcesses <= 1;
      },
      milliseconds);
}

// Chord.XA holds two tracks, Tone.XA one.
void CaseConvert(const TPaths& paths, const std::string& name, const std::string& subfolder) {
  std::string folder = MakeFolderWithConverter(paths, "convert");
  std::string target = folder + (subfolder.empty() ? "" : "\\" + subfolder);
  std::string xa = target + "\\" + (subfolder.empty() ? "Chord.XA" : "Tone.XA");
  Check(FileThere(xa), name + ": the fixture is in place", xa);

  TSondrel sondrel(paths.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  std::vector<HWND> children = Children(form);
  if (children.size() != std::size(kControls))
    return;
  HWND edit = children[0], browse = children[1], convert = children[2];
  if (!ChooseInDialog(sondrel, form, browse, xa, true, name))
    return;
  CheckEqual(WindowText(edit), xa, name + ": the path box holds the file");

  DWORD before = sondrel.Accounting().TotalProcesses;
  PostMessageA(convert, BM_CLICK, 0, 0);
  Check(WaitConverterDone(sondrel, before, 60000), name + ": the converter runs and ends");
  Check(FileThere(xa + "#0.wav") && FileSize(xa + "#0.wav") > 44, name + ": #0.wav is written");
  CheckEqual(FileThere(xa + "#1.wav"), subfolder.empty(), name + ": #1.wav only for two tracks");
  Check(sondrel.Running() && IsWindowEnabled(form), name + ": the window stays as it was");
}

void CaseConvertEmpty(const TPaths& paths) {
  const std::string name = "convert empty";
  std::string folder = MakeFolderWithConverter(paths, "empty");
  TSondrel sondrel(paths.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  std::vector<HWND> children = Children(form);
  if (children.size() != std::size(kControls))
    return;
  DWORD before = sondrel.Accounting().TotalProcesses;
  PostMessageA(children[2], BM_CLICK, 0, 0);
  Check(WaitConverterDone(sondrel, before, 60000),
        name + ": the converter is started all the same, and ends");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.wav").c_str(), &found);
  Check(search == INVALID_HANDLE_VALUE, name + ": nothing is written");
  if (search != INVALID_HANDLE_VALUE)
    FindClose(search);
  Check(sondrel.Running() && IsWindowEnabled(form), name + ": the window stays as it was");
}

// sondrel started in its own folder, as a double click starts it, finds the converter there.
void CaseFindsConverterBeside(const std::string& folder) {
  const std::string name = "unpacked";
  TSondrel sondrel(folder + "\\sondrel.exe", folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  Check(sondrel.WaitDialog(2000) == nullptr, name + ": no message box, so TOOL.EXE is found");
  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}

// ---- Resources read back from the built program.

struct TResource {
  const uint8_t* Bytes = nullptr;
  DWORD Size = 0;
};

TResource FindIn(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  HRSRC found = FindResourceExA(module, type, name, language);
  if (!found)
    return {};
  HGLOBAL loaded = LoadResource(module, found);
  return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR data) {
  reinterpret_cast<std::vector<WORD>*>(data)->push_back(language);
  return TRUE;
}

std::vector<WORD> Languages(HMODULE module, LPCSTR type, LPCSTR name) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

// One node of a version resource: wLength, wValueLength, wType, key, value, children.
struct TVersionNode {
  std::wstring Key;
  std::wstring Text;  // for a text value
  const uint8_t* Value = nullptr;
  size_t ValueBytes = 0;
  std::vector<TVersionNode> Children;
};

size_t Align4(size_t n) {
  return (n + 3) & ~size_t(3);
}

TVersionNode ReadVersionNode(const uint8_t* p, size_t available) {
  TVersionNode node;
  size_t length = std::min<size_t>(U16(p), available);
  size_t valueLength = U16(p + 2);
  bool text = U16(p + 4) == 1;
  size_t at = 6;
  while (at + 1 < length && U16(p + at) != 0) {
    node.Key += static_cast<wchar_t>(U16(p + at));
    at += 2;
  }
  at = Align4(at + 2);
  size_t valueBytes = text ? valueLength * 2 : valueLength;
  if (at + valueBytes <= length) {
    node.Value = p + at;
    node.ValueBytes = valueBytes;
    if (text) {
      for (size_t i = 0; i + 1 < valueBytes; i += 2) {
        wchar_t c = static_cast<wchar_t>(U16(p + at + i));
        if (c == 0)
          break;
        node.Text += c;
      }
    }
  }
  at = Align4(at + valueBytes);
  while (at + 6 <= length) {
    size_t childLength = U16(p + at);
    if (childLength == 0)
      break;
    node.Children.push_back(ReadVersionNode(p + at, length - at));
    at = Align4(at + childLength);
  }
  return node;
}

const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "  <assemblyIdentity\n"
    "    type=\"win32\"\n"
    "    name=\"Sondrel.Application\"\n"
    "    version=\"1.0.0.0\"\n"
    "    processorArchitecture=\"*\"/>\n"
    "  <dependency>\n"
    "    <dependentAssembly>\n"
    "      <assemblyIdentity\n"
    "        type=\"win32\"\n"
    "        name=\"Microsoft.Windows.Common-Controls\"\n"
    "        version=\"6.0.0.0\"\n"
    "        publicKeyToken=\"6595b64144ccf1df\"\n"
    "        language=\"*\"\n"
    "        processorArchitecture=\"*\"/>\n"
    "    </dependentAssembly>\n"
    "  </dependency>\n"
    "</assembly>\n";

std::wstring Wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p)
    out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

void CheckResources(const std::string& exe) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  Check(module != nullptr, exe + ": opens as a data file");
  if (!module)
    return;
  constexpr WORD kPortuguese = 0x0816;

  // The manifest: type 24, id 1, neutral, the exact text.
  std::vector<WORD> manifestLanguages =
      Languages(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  CheckEqual(manifestLanguages.size() == 1 && manifestLanguages[0] == 0, true,
             exe + ": one manifest, type 24 id 1, language neutral");
  TResource manifest = FindIn(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0);
  Check(manifest.Bytes &&
            std::string(reinterpret_cast<const char*>(manifest.Bytes), manifest.Size) == kManifest,
        exe + ": the manifest's text, nothing more");

  // The icon group: four 32-bit images, 128, 48, 32 and 16, each a bitmap with its mask.
  std::vector<WORD> iconLanguages = Languages(module, RT_GROUP_ICON, "MAINICON");
  CheckEqual(iconLanguages.size() == 1 && iconLanguages[0] == kPortuguese, true,
             exe + ": icon group MAINICON in Portuguese (Portugal)");
  TResource group = FindIn(module, RT_GROUP_ICON, "MAINICON", kPortuguese);
  Check(group.Bytes && group.Size >= 6 && U16(group.Bytes + 4) == 4, exe + ": four icon images");
  const int kSizes[] = {128, 48, 32, 16};
  for (int i = 0; group.Bytes && i < 4 && group.Size >= 6u + 14u * (i + 1); ++i) {
    const uint8_t* entry = group.Bytes + 6 + 14 * i;
    int size = kSizes[i];
    std::string label = exe + ": icon image " + std::to_string(size);
    CheckEqual(static_cast<int>(entry[0]), size, label + " width");
    CheckEqual(static_cast<int>(entry[1]), size, label + " height");
    CheckEqual(U16(entry + 6), 32, label + " bits per pixel");
    WORD id = U16(entry + 12);
    TResource image = FindIn(module, RT_ICON, MAKEINTRESOURCEA(id), kPortuguese);
    Check(image.Bytes != nullptr, label + " in Portuguese (Portugal)");
    if (!image.Bytes)
      continue;
    Check(
        image.Size >= 8 && std::string(reinterpret_cast<const char*>(image.Bytes) + 1, 3) != "PNG",
        label + " is no PNG");
    size_t maskBytes = static_cast<size_t>((size + 31) / 32 * 4) * size;
    Check(U32(image.Bytes) == 40 && U32(image.Bytes + 4) == static_cast<uint32_t>(size) &&
              U32(image.Bytes + 8) == static_cast<uint32_t>(2 * size) &&
              U16(image.Bytes + 14) == 32 &&
              image.Size == 40 + static_cast<size_t>(size) * size * 4 + maskBytes,
          label + " is a 32-bit bitmap with its mask");
  }

  // The version resource: the fixed part, one string table, one translation.
  std::vector<WORD> versionLanguages = Languages(module, RT_VERSION, MAKEINTRESOURCEA(1));
  CheckEqual(versionLanguages.size() == 1 && versionLanguages[0] == kPortuguese, true,
             exe + ": version resource in Portuguese (Portugal)");
  TResource version = FindIn(module, RT_VERSION, MAKEINTRESOURCEA(1), kPortuguese);
  if (!version.Bytes)
    return;
  TVersionNode root = ReadVersionNode(version.Bytes, version.Size);
  CheckEqual(Narrow(root.Key), std::string("VS_VERSION_INFO"), exe + ": version root");
  Check(root.ValueBytes == sizeof(VS_FIXEDFILEINFO), exe + ": the fixed part");
  if (root.ValueBytes == sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.Value, sizeof fixed);
    Check(fixed.dwSignature == 0xFEEF04BD, exe + ": fixed part signature");
    Check(fixed.dwFileVersionMS == 0x10000 && fixed.dwFileVersionLS == 0,
          exe + ": file version 1.0.0.0");
    Check(fixed.dwProductVersionMS == 0x10000 && fixed.dwProductVersionLS == 0,
          exe + ": product version 1.0.0.0");
    CheckEqual(fixed.dwFileFlagsMask, 0x3Ful, exe + ": file flags mask");
    CheckEqual(fixed.dwFileFlags, 0ul, exe + ": no file flags");
    CheckEqual(fixed.dwFileOS, 0x4ul, exe + ": operating system");
    CheckEqual(fixed.dwFileType, 1ul, exe + ": file type");
    CheckEqual(fixed.dwFileSubtype, 0ul, exe + ": file subtype");
    Check(fixed.dwFileDateMS == 0 && fixed.dwFileDateLS == 0, exe + ": no date");
  }
  std::vector<std::pair<std::string, std::wstring>> strings;
  std::vector<std::string> tables;
  std::vector<uint32_t> translations;
  for (const TVersionNode& block : root.Children) {
    if (block.Key == L"StringFileInfo") {
      for (const TVersionNode& table : block.Children) {
        tables.push_back(Narrow(table.Key));
        for (const TVersionNode& value : table.Children)
          strings.emplace_back(Narrow(value.Key), value.Text);
      }
    } else if (block.Key == L"VarFileInfo") {
      for (const TVersionNode& var : block.Children) {
        if (var.Key != L"Translation")
          continue;
        for (size_t i = 0; i + 3 < var.ValueBytes; i += 4)
          translations.push_back(U32(var.Value + i));
      }
    }
  }
  CheckEqual(tables.size() == 1 && tables[0] == "081604E4", true,
             exe + ": one string table, 081604E4");
  CheckEqual(translations.size() == 1 && translations[0] == (0x04E4u << 16 | 0x0816u), true,
             exe + ": one translation, 0x0816 with 0x04E4");
  const std::pair<const char*, const char*> kStrings[] = {
      {"CompanyName", SONDREL_MAKER_HOST},
      {"FileDescription", "Sondrel"},
      {"FileVersion", "1.0.0.0"},
      {"InternalName", "SONDREL"},
      {"LegalCopyright", SONDREL_RIGHTS_HOLDER},
      {"LegalTrademarks", SONDREL_MAKER_HOST},
      {"OriginalFilename", ""},
      {"ProductName", "Sondrel"},
      {"ProductVersion", "1.0.0.0"},
      {"Comments", SONDREL_MAKER_HOST},
  };
  CheckEqual(strings.size(), std::size(kStrings), exe + ": number of version strings");
  for (size_t i = 0; i < strings.size() && i < std::size(kStrings); ++i) {
    CheckEqual(strings[i].first, std::string(kStrings[i].first),
               exe + ": version string " + std::to_string(i) + " key");
    Check(strings[i].second == Wide(kStrings[i].second), exe + ": " + kStrings[i].first + " value",
          "got '" + Narrow(strings[i].second) + "'");
  }
  FreeLibrary(module);

  // The window's texts are Windows-1252 bytes in the program, not UTF-8.
  std::ifstream in(exe, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Check(bytes.find("TOOL.exe n\xE3o encontrado, o programa n\xE3o ir\xE1 funcionar.") !=
            std::string::npos,
        exe + ": the message in Windows-1252");
  Check(bytes.find("n\xC3\xA3o") == std::string::npos &&
            bytes.find("ir\xC3\xA1") == std::string::npos,
        exe + ": no UTF-8 text");
}

}  // namespace

int main(int argc, char** argv) {
  // No error box of the system may stop an unattended run.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "resources" && argc > 2) {
    for (int i = 2; i < argc; ++i)
      CheckResources(argv[i]);
  } else if (mode == "ui" && argc == 6) {
    TPaths paths{argv[2], argv[3], argv[4], argv[5]};
    CaseLayout(paths);
    CaseMissing(paths, "missing", false);
    CaseMissing(paths, "folder", true);
    CaseCopiedWhileShown(paths);
    CaseDialog(paths);
    CaseConvert(paths, "convert", "");
    CaseConvert(paths, "convert with blanks", "My Music");
    CaseConvertEmpty(paths);
  } else if (mode == "unpacked" && argc == 4) {
    const std::string folder = argv[2];
    CaseFindsConverterBeside(folder);
    CaseConvert({folder + "\\sondrel.exe", folder + "\\TOOL.EXE", argv[3], ""}, "convert", "");
  } else {
    std::fprintf(stderr,
                 "usage: sondrel_ui_driver ui SONDREL.EXE TOOL.EXE WORKFOLDER SCREENSHOT.png\n"
                 "       sondrel_ui_driver resources SONDREL.EXE...\n"
                 "       sondrel_ui_driver unpacked FOLDER WORKFOLDER\n");
    return 2;
  }
  std::printf("%d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
