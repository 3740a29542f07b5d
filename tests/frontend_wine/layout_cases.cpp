// The window as it first comes up: its layout against the form description,
// the labels' texts, tab order and focus, the read-only path box, a screenshot.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frontend/components/colors_and_fonts_win32.h"
#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/screen_capture.h"
#include "tests/frontend_wine/window_probe.h"

using namespace sondrel::frontend;

namespace {

// The text's size in the font, as an auto-sized label takes it. The driver makes
// the font itself: a font handle means nothing in another process.
SIZE TextSize(const std::string& text, const TFontSettings& settings) {
  HFONT font = CreateFontFrom(settings);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT extent{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return {extent.right, extent.bottom};
}

// How far apart two colours are: the sum of the channels' differences.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// Every pixel of the control's text, as drawn alone, shows on the screen: no
// other control has painted its background over it.
void CheckTextShows(const std::string& label, HWND child, const TExpectedControl& want) {
  RECT area;
  GetWindowRect(child, &area);
  const int width = area.right - area.left, height = area.bottom - area.top;
  const COLORREF background = ColorValue(want.Color);
  HFONT font = CreateFontFrom(want.Font);
  TRgbImage alone =
      DrawTextAlone(want.Text, font, ColorValue(want.Font.Color), background, width, height);
  DeleteObject(font);
  TRgbImage shown = CaptureScreen(area);
  int ink = 0, hidden = 0;
  if (alone.Rgb.size() == shown.Rgb.size()) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (Distance(PixelAt(alone, x, y), background) < 96)
          continue;  // background, or the faint edge of a letter
        ++ink;
        hidden += Distance(PixelAt(shown, x, y), background) < 48;
      }
    }
  }
  Check(ink > 0 && hidden == 0, label + " text shows whole",
        std::to_string(hidden) + " of its " + std::to_string(ink) + " text pixels are covered");
}

void CheckLayout(const TSetup& setup, const std::string& name, HWND form) {
  const TComponentSettings& described = setup.Layout.Form;
  CheckEqual(WindowText(form), described.Caption, name + ": caption");
  RECT client;
  GetClientRect(form, &client);
  CheckEqual(client.right, static_cast<LONG>(described.ClientWidth), name + ": client width");
  CheckEqual(client.bottom, static_cast<LONG>(described.ClientHeight), name + ": client height");
  CheckCentredOnScreen(form, name + ": centred on the screen");
  LONG style = GetWindowLongA(form, GWL_STYLE);
  Check((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) ==
            (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
        name + ": title bar with system menu, minimise and maximise");
  Check(!(style & WS_THICKFRAME), name + ": a single, fixed border");
  HDC dc = GetDC(form);
  const COLORREF corner = GetPixel(dc, 2, 2);
  ReleaseDC(form, dc);
  CheckEqual(corner == GetSysColor(COLOR_BTNFACE), true, name + ": button-face background");

  HWND owner = GetWindow(form, GW_OWNER);
  Check(owner && ClassOf(owner) == "TApplication" && WindowText(owner) == "Sondrel",
        name + ": the application window carries the title \"Sondrel\"");

  const std::vector<TExpectedControl>& expected = setup.Layout.Controls;
  std::vector<HWND> children = Children(form);
  CheckEqual(children.size(), expected.size(), name + ": number of controls");
  for (size_t i = 0; i < children.size() && i < expected.size(); ++i) {
    const TExpectedControl& want = expected[i];
    HWND child = children[i];
    std::string label = name + ": control " + std::to_string(i) + " (" + want.Text + ")";
    CheckEqual(ClassOf(child), want.Class, label + " class");
    CheckEqual(WindowText(child), want.Text, label + " text");
    RECT r = ClientRectOf(child);
    CheckEqual(r.left, static_cast<LONG>(want.Left), label + " left");
    CheckEqual(r.top, static_cast<LONG>(want.Top), label + " top");
    SIZE size{want.Width, want.Height};
    if (want.AutoSize) {
      // Grown to its text, never below its designed size.
      SIZE text = TextSize(want.Text, want.Font);
      size = {std::max(text.cx, size.cx), std::max(text.cy, size.cy)};
    }
    CheckEqual(r.right - r.left, size.cx, label + " width");
    CheckEqual(r.bottom - r.top, size.cy, label + " height");
    LONG childStyle = GetWindowLongA(child, GWL_STYLE);
    Check((childStyle & want.StylesSet) == want.StylesSet, label + " has its styles");
    Check((childStyle & want.StylesClear) == 0, label + " lacks the styles it must not have");
    if (want.AutoSize) {
      std::printf("# %s size: %ldx%ld\n", want.Name.c_str(), r.right - r.left, r.bottom - r.top);
    }
  }
}

// The window and a margin of the desktop around it, as the screen shows them.
bool SaveScreenshot(HWND window, const std::string& path) {
  RECT frame;
  GetWindowRect(window, &frame);
  InflateRect(&frame, 16, 16);
  TRgbImage image = CaptureScreen(frame);
  if (image.Rgb.empty())
    return false;
  std::ofstream out(path, std::ios::binary);
  out << PngFile(image);
  return static_cast<bool>(out);
}

}  // namespace

void CaseLayout(const TSetup& setup) {
  const std::string name = "layout";
  std::string folder = MakeFolderWithConverter(setup, name);
  TSondrel sondrel(setup.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  Sleep(1000);
  Check(sondrel.WaitDialog(300) == nullptr, name + ": no message box when the converter is there");
  CheckLayout(setup, name, form);

  TFormControls controls;
  if (!FindFormControls(form, setup, name, controls))
    return;
  HWND edit = controls.Of("Edit1"), browse = controls.Of("Button2"),
       convert = controls.Of("Button1");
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
  for (size_t i = 0; i < setup.Layout.Controls.size(); ++i) {
    const TExpectedControl& want = setup.Layout.Controls[i];
    if (want.AutoSize)
      CheckTextShows(name + ": " + want.Name, controls.Windows[i], want);
  }
  Check(SaveScreenshot(form, setup.Screenshot), name + ": screenshot saved", setup.Screenshot);

  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}
