#include "frontend/components/controls_win32.h"

#include <algorithm>
#include <vector>

#include "frontend/components/window_map_win32.h"

namespace sondrel::frontend {

TControl::~TControl() {
  if (Handle) {
    UnmapHandle(Handle);
    if (IsWindow(Handle))
      DestroyWindow(Handle);
  }
  if (OwnFont)
    DeleteObject(OwnFont);
  if (OwnBrush)
    DeleteObject(OwnBrush);
}

bool TControl::CreateHandle(HWND parent, int id, HFONT parentFont) {
  Font = parentFont;
  if (!Settings.ParentFont) {
    OwnFont = CreateFontFrom(Settings.Font);
    if (OwnFont)
      Font = OwnFont;
  }
  Handle = CreateWindowExA(
      ExStyle(), ClassName(), InitialText().c_str(), WS_CHILD | WS_VISIBLE | Style(), Settings.Left,
      Settings.Top, Settings.Width, Settings.Height, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (!Handle)
    return false;
  MapControl(Handle, *this);
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  HandleCreated();
  return true;
}

void TControl::HandleDestroyed() {
  if (Handle)
    UnmapHandle(Handle);
  Handle = nullptr;
}

TNotifyEvent* TControl::Event(std::string_view name) {
  return name == "OnClick" ? &OnClick : nullptr;
}

void TControl::Notify(WORD code) {
  if (IsClick(code) && OnClick)
    OnClick(this);
}

HBRUSH TControl::PaintColors(HDC dc) {
  SetTextColor(dc, ColorValue(Settings.Font.Color));
  SetBkColor(dc, ColorValue(Settings.Color));
  if (Settings.Color.SystemIndex >= 0)
    return GetSysColorBrush(Settings.Color.SystemIndex);
  if (!OwnBrush)
    OwnBrush = CreateSolidBrush(ColorValue(Settings.Color));
  return OwnBrush;
}

HCURSOR TControl::Cursor() const {
  return Settings.Cursor == TCursor::HandPoint ? LoadCursor(nullptr, IDC_HAND) : nullptr;
}

// Where the system substitutes a wider font, an auto-sized label grows into its
// neighbour, since the layout keeps every place and size. So a label paints its
// background and the texts of the controls that reach into it, and the system
// then draws its own text over them with no background: neither hides the other.
HBRUSH TLabel::PaintColors(HDC dc) {
  RECT client;
  GetClientRect(Handle, &client);
  FillRect(dc, &client, TControl::PaintColors(dc));
  RECT own;
  GetWindowRect(Handle, &own);
  for (HWND sibling = GetWindow(GetParent(Handle), GW_CHILD); sibling;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    TControl* control = sibling == Handle ? nullptr : ControlFromHandle(sibling);
    RECT theirs, common;
    if (control && GetWindowRect(sibling, &theirs) && IntersectRect(&common, &own, &theirs))
      control->DrawTextOnly(dc, theirs.left - own.left, theirs.top - own.top);
  }
  SetTextColor(dc, ColorValue(Settings.Font.Color));
  SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

// As the static control draws it: from the top left, tabs expanded.
void TLabel::DrawTextOnly(HDC dc, int left, int top) const {
  RECT text;
  GetClientRect(Handle, &text);
  OffsetRect(&text, left, top);
  HGDIOBJ oldFont = SelectObject(dc, Font);
  COLORREF oldColor = SetTextColor(dc, ColorValue(Settings.Font.Color));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, Settings.Caption.c_str(), -1, &text, DT_LEFT | DT_EXPANDTABS);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
}

// One line, as the label was sized: no word wrap.
DWORD TLabel::Style() const {
  return SS_LEFTNOWORDWRAP | SS_NOTIFY;
}

// An auto-sized label grows to the size of its text in its font, keeping its
// left and top. It never shrinks below the size that the description gives:
// where the system substitutes a font, its text may draw a little wider than
// it measures, and the address must never be cut off.
void TLabel::HandleCreated() {
  if (!Settings.AutoSize)
    return;
  HDC dc = GetDC(Handle);
  HGDIOBJ old = SelectObject(dc, Font);
  RECT extent{0, 0, 0, 0};
  DrawTextA(dc, Settings.Caption.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(Handle, dc);
  int width = std::max<int>(extent.right - extent.left, Settings.Width);
  int height = std::max<int>(extent.bottom - extent.top, Settings.Height);
  SetWindowPos(Handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TButton::PressEnter() {
  SendMessageA(Handle, BM_CLICK, 0, 0);
  return true;
}

DWORD TButton::Style() const {
  return BS_PUSHBUTTON | (Settings.TabStop ? WS_TABSTOP : 0);
}

DWORD TEdit::Style() const {
  return ES_LEFT | ES_AUTOHSCROLL | (Settings.ReadOnly ? ES_READONLY : 0) |
         (Settings.TabStop ? WS_TABSTOP : 0);
}

std::string TEdit::Text() const {
  int length = GetWindowTextLengthA(Handle);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(Handle, buffer.data(), length + 1);
  return std::string(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

void TEdit::SetText(std::string_view text) {
  SetWindowTextA(Handle, std::string(text).c_str());
}

}  // namespace sondrel::frontend
