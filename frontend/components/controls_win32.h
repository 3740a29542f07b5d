// The layer's components over Win32: the base classes and the controls that a
// form holds (label, button, read-only edit), each built from its settings in
// the form description.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "form_settings.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event's handler: a method of the form, bound by the name in the description.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(const TComponentSettings& settings) : Name(settings.Name) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Binds the event of the given name; false when this kind has no such event.
  virtual bool BindEvent(std::string_view event, TNotifyEvent handler);

  const std::string Name;
};

// A component drawn in the form: a child window of a system class.
class TControl : public TComponent {
 public:
  explicit TControl(const TComponentSettings& settings)
      : TComponent(settings), Settings(settings) {}
  ~TControl() override;

  // Creates the child window inside parent; the control takes the parent's
  // font unless it has one of its own.
  bool CreateHandle(HWND parent, int id, HFONT parentFont);

  // The control that owns a child window of a form, or null.
  static TControl* FromHandle(HWND handle);

  // A notification from WM_COMMAND.
  virtual void Notify(WORD) {}
  // The colours for WM_CTLCOLOR...: sets them in dc and gives the background brush.
  HBRUSH PaintColors(HDC dc);
  // The cursor over the control, or null for the class's own.
  HCURSOR Cursor() const;

  int TabOrder() const { return Settings.TabOrder; }

  HWND Handle = nullptr;

 protected:
  virtual const char* ClassName() const = 0;
  virtual DWORD Style() const = 0;
  virtual DWORD ExStyle() const { return 0; }
  virtual const std::string& InitialText() const { return Settings.Caption; }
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
  bool BindEvent(std::string_view event, TNotifyEvent handler) override;
  void Notify(WORD code) override;
  const std::string& Caption() const { return Settings.Caption; }

  TNotifyEvent OnClick;

 protected:
  const char* ClassName() const override { return "Static"; }
  DWORD Style() const override;
  void HandleCreated() override;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  bool BindEvent(std::string_view event, TNotifyEvent handler) override;
  void Notify(WORD code) override;

  TNotifyEvent OnClick;

 protected:
  const char* ClassName() const override { return "Button"; }
  DWORD Style() const override;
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

// Turns a colour of the description into a Win32 one.
COLORREF ColorValue(const TColor& color);

// Creates the font that the settings describe.
HFONT CreateFontFrom(const TFontSettings& font);
