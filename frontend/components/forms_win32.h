// Forms of the layer. A form is built from its form description among the
// resources; its events are bound by handler name from a table of the form
// class, and its fields by component name:
//
//   const THandler<TForm1> kHandlers[] = {{"Button1Click", &TForm1::Button1Click}, ...};
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/components/controls_win32.h"
#include "frontend/components/dialogs_win32.h"
#include "frontend/components/windows_win32.h"
#include "frontend/core/form_description.h"

namespace sondrel::frontend {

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

// Sets a field to the component when the component is of the field's class.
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

  // Closes the window; closing the main form ends the event loop.
  void Close();
  void Show();

  // Handles the keys a form gives meaning to (Tab, Enter on a button); true
  // when the key was used.
  bool DialogKey(const MSG& message);

  TComponent* FindComponent(std::string_view name) const;

  // Builds a form of class T from its description, as a window owned by
  // owner, and binds its handlers and fields.
  template <class T>
  static bool Load(T& form, const TFormClass<T>& formClass, HWND owner, TFormError& error);

  TNotifyEvent OnActivate;
  // Set by whoever runs the event loop: destroying this form ends it, and
  // minimising it minimises the owner, which carries the taskbar button.
  bool IsMainForm = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  using TFindHandler = std::function<TNotifyEvent(std::string_view)>;
  TNotifyEvent* Event(std::string_view name);
  bool LoadDescription(std::string_view resourceName, std::string_view className,
                       std::span<const std::string_view> handlerNames,
                       const TFindHandler& findHandler, HWND owner, TFormError& error);
  bool CreateComponents(const TFormSettings& settings, std::string_view className,
                        const TFindHandler& findHandler, HWND owner, TFormError& error);
  void ArrangeTabOrder();
  std::vector<HWND> TabStops() const;
  HWND NextTabStop(HWND from, bool backwards) const;
  TControl* ChildControl(HWND window) const;

  TComponentSettings Settings;
  std::vector<std::unique_ptr<TComponent>> Components;
  std::vector<TControl*> Controls;  // those of Components that are drawn, in creation order
  HWND Owner = nullptr;
  HFONT Font = nullptr;
  HWND LastFocus = nullptr;
  bool Activated = false;
};

template <class T>
bool TForm::Load(T& form, const TFormClass<T>& formClass, HWND owner, TFormError& error) {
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
  if (!form.LoadDescription(formClass.ResourceName, formClass.ClassName, names, findHandler, owner,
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

}  // namespace sondrel::frontend
