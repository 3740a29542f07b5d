#include "controls_win32.h"

#include <algorithm>
#include <vector>

bool TComponent::BindEvent(std::string_view, TNotifyEvent) {
  return false;
}

COLORREF ColorValue(const TColor& color) {
  return color.SystemIndex >= 0 ? GetSysColor(color.SystemIndex) : static_cast<COLORREF>(color.Rgb);
}

HFONT CreateFontFrom(const TFontSettings& font) {
  auto has = [&](TFontStyle style) { return (font.Style & static_cast<unsigned>(style)) != 0; };
  return CreateFontA(
      font.Height, 0, 0, 0, has(TFontStyle::Bold) ? FW_BOLD : FW_NORMAL, has(TFontStyle::Italic),
      has(TFontStyle::Underline), has(TFontStyle::StrikeOut), static_cast<BYTE>(font.Charset),
      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, font.Name.c_str());
}

TControl::~TControl() {
  if (Handle && IsWindow(Handle))
    DestroyWindow(Handle);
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
  SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  HandleCreated();
  return true;
}

TControl* TControl::FromHandle(HWND handle) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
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

bool TLabel::BindEvent(std::string_view event, TNotifyEvent handler) {
  if (event != "OnClick")
    return false;
  OnClick = std::move(handler);
  return true;
}

void TLabel::Notify(WORD code) {
  if (code == STN_CLICKED && OnClick)
    OnClick(this);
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

bool TButton::BindEvent(std::string_view event, TNotifyEvent handler) {
  if (event != "OnClick")
    return false;
  OnClick = std::move(handler);
  return true;
}

void TButton::Notify(WORD code) {
  if (code == BN_CLICKED && OnClick)
    OnClick(this);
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
