// The controls that a form holds (label, button, read-only edit), each a child
// window of a system class built from its settings in the form description.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "frontend/components/colors_and_fonts_win32.h"
#include "frontend/components/windows_win32.h"
#include "frontend/core/form_settings.h"

namespace sondrel::frontend {

// A component drawn in the form: a child window of a system class.
class TControl : public TComponent {
 public:
  explicit TControl(const TComponentSettings& settings)
      : TComponent(settings), Settings(settings) {}
  ~TControl() override;

  // Creates the child window inside parent; the control takes the parent's
  // font unless it has one of its own.
  bool CreateHandle(HWND parent, int id, HFONT parentFont);
  // The window is gone with its parent's: forgets it.
  void HandleDestroyed();

  TNotifyEvent* Event(std::string_view name) override;
  // A notification from WM_COMMAND.
  void Notify(WORD code);
  // Enter on the control: true when it was pressed as a button.
  virtual bool PressEnter() { return false; }
  // The colours for WM_CTLCOLOR...: sets them in dc and gives the background brush.
  virtual HBRUSH PaintColors(HDC dc);
  // Draws its text alone, with no background, at left, top of dc: how a label
  // that overlaps it lets it show.
  virtual void DrawTextOnly(HDC, int /*left*/, int /*top*/) const {}
  // The cursor over the control, or null for the class's own.
  HCURSOR Cursor() const;

  int TabOrder() const { return Settings.TabOrder; }

  HWND Handle = nullptr;
  TNotifyEvent OnClick;

 protected:
  virtual const char* ClassName() const = 0;
  virtual DWORD Style() const = 0;
  virtual DWORD ExStyle() const { return 0; }
  virtual const std::string& InitialText() const { return Settings.Caption; }
  virtual bool IsClick(WORD) const { return false; }
  // Called once the window exists and has its font.
  virtual void HandleCreated() {}

  TComponentSettings Settings;
  HFONT Font = nullptr;

 private:
  HFONT OwnFont = nullptr;
  HBRUSH OwnBrush = nullptr;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  const std::string& Caption() const { return Settings.Caption; }
  HBRUSH PaintColors(HDC dc) override;
  void DrawTextOnly(HDC dc, int left, int top) const override;

 protected:
  const char* ClassName() const override { return "Static"; }
  DWORD Style() const override;
  bool IsClick(WORD code) const override { return code == STN_CLICKED; }
  void HandleCreated() override;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  bool PressEnter() override;

 protected:
  const char* ClassName() const override { return "Button"; }
  DWORD Style() const override;
  bool IsClick(WORD code) const override { return code == BN_CLICKED; }
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::string Text() const;
  void SetText(std::string_view text);

 protected:
  const char* ClassName() const override { return "Edit"; }
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  const std::string& InitialText() const override { return Settings.Text; }
};

// Stands in the form for the application manifest among the resources, which
// makes the system draw the controls with version 6 of its common controls.
class TXPManifest : public TComponent {
 public:
  using TComponent::TComponent;
};

}  // namespace sondrel::frontend
