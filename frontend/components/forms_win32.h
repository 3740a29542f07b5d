// Forms and the application object of the layer. A form is built from its
// form description among the resources; its events are bound by handler name
// from a table of the form class:
//
//   const THandler<TForm1> kHandlers[] = {{"Button1Click", &TForm1::Button1Click}, ...};
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls_win32.h"
#include "dialogs_win32.h"

// A window of one of our own classes. Every such window shares one window
// procedure, which finds the object behind the handle and lets no exception out.
class TWindow : public TObject {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND Handle = nullptr;

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  static bool RegisterWindowClass(const char* className);
  // Creates the window with this object behind it.
  bool CreateWindowHandle(const char* className, const char* caption, DWORD style, DWORD exStyle,
                          int left, int top, int width, int height, HWND owner);

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
};

template <class T>
struct THandler {
  std::string_view Name;
  void (T::*Method)(TObject* Sender);
};

// A field of the form class that points at the component of the same name.
template <class T>
struct TField {
  std::string_view Name;
  bool (*Bind)(T& form, TComponent* component);
};

// Sets a field to the component when the component is of the field's kind.
template <class C>
bool BindField(C*& field, TComponent* component) {
  field = dynamic_cast<C*>(component);
  return field != nullptr;
}

// What the layer needs to build a form class from its description.
template <class T>
struct TFormClass {
  std::string_view ClassName;     // the first section's kind
  std::string_view ResourceName;  // the description among the resources
  std::span<const THandler<T>> Handlers;
  std::span<const TField<T>> Fields;
};

class TForm : public TWindow {
 public:
  TForm() = default;
  ~TForm() override;

  // Closes the window; closing the main form ends the application.
  void Close();
  void Show();

  // Handles the keys a form gives meaning to (Tab, Enter on a button); true
  // when the key was used.
  bool DialogKey(const MSG& message);

  TComponent* FindComponent(std::string_view name) const;

  // Builds a form of class T from its description and binds its handlers and fields.
  template <class T>
  static bool Load(T& form, const TFormClass<T>& formClass, TFormError& error);

  TNotifyEvent OnActivate;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  using TFindHandler = std::function<TNotifyEvent(std::string_view)>;
  bool LoadDescription(std::string_view resourceName, std::string_view className,
                       std::span<const std::string_view> handlerNames,
                       const TFindHandler& findHandler, TFormError& error);
  bool CreateComponents(const TFormSettings& settings, std::string_view className,
                        const TFindHandler& findHandler, TFormError& error);
  void ArrangeTabOrder();
  std::vector<HWND> TabStops() const;
  HWND NextTabStop(HWND from, bool backwards) const;

  TComponentSettings Settings;
  std::vector<std::unique_ptr<TComponent>> Components;
  HFONT Font = nullptr;
  HWND LastFocus = nullptr;
  bool Activated = false;
};

class TApplication : public TWindow {
 public:
  // Prepares the application object before any window exists.
  void Initialize();
  // The text of the taskbar button and the caption of message boxes.
  const std::string& Title() const { return TitleText; }
  void SetTitle(std::string_view title);

  // Builds the form from its description and sets the reference; the first
  // form becomes the main form. On a fault in the description it says so in a
  // box and gives false.
  template <class T>
  bool CreateForm(T*& reference);

  // Shows the main form and handles messages until it is closed; the exit status.
  int Run();

  TForm* MainForm = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReportFailure(const std::string& message);

  std::string TitleText;
  std::vector<std::unique_ptr<TForm>> Forms;
};

extern TApplication* Application;

template <class T>
bool TForm::Load(T& form, const TFormClass<T>& formClass, TFormError& error) {
  std::vector<std::string_view> names;
  for (const THandler<T>& handler : formClass.Handlers)
    names.push_back(handler.Name);
  auto findHandler = [&form, &formClass](std::string_view name) -> TNotifyEvent {
    for (const THandler<T>& handler : formClass.Handlers) {
      if (handler.Name == name) {
        return [&form, method = handler.Method](TObject* sender) { (form.*method)(sender); };
      }
    }
    return {};
  };
  if (!form.LoadDescription(formClass.ResourceName, formClass.ClassName, names, findHandler,
                            error)) {
    return false;
  }
  for (const TField<T>& field : formClass.Fields) {
    TComponent* component = form.FindComponent(field.Name);
    if (!component || !field.Bind(form, component)) {
      error.Line = 0;
      error.Message = "the field " + std::string(field.Name) + " of " +
                      std::string(formClass.ClassName) + " has no component of its name and kind";
      return false;
    }
  }
  return true;
}

template <class T>
bool TApplication::CreateForm(T*& reference) {
  auto form = std::make_unique<T>();
  TFormError error;
  if (!TForm::Load(*form, T::Class, error)) {
    ReportFailure(DescribeFormError(error));
    return false;
  }
  reference = form.get();
  if (!MainForm)
    MainForm = form.get();
  Forms.push_back(std::move(form));
  return true;
}
