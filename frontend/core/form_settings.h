// What the words of a form description mean: the settings that its properties
// fill in, checked against the kinds of component_kinds.h. Checking a
// description here, before any window exists, is what makes an unknown kind,
// property, value or handler name fail loudly instead of being passed over.
#pragma once

#include <span>
#include <string_view>

#include "frontend/core/component_settings.h"
#include "frontend/core/form_description.h"

namespace sondrel::frontend {

// Gives meaning to a read description. formClass is the form's own class,
// which must be the first section's kind; handlerNames are the handlers that
// the form class offers. False, with the first fault, when a kind, property,
// value or handler is not known, or a name is used twice.
bool LoadFormSettings(const TFormDescription& description, std::string_view formClass,
                      std::span<const std::string_view> handlerNames, TFormSettings& settings,
                      TFormError& error);

// Reads the text and gives it meaning in one step.
bool BuildFormSettings(std::string_view text, std::string_view formClass,
                       std::span<const std::string_view> handlerNames, TFormSettings& settings,
                       TFormError& error);

}  // namespace sondrel::frontend
