// Text with every occurrence of one string replaced, for expected lines.
#pragma once

#include <string>

// Every `from` in the text replaced by `to`, left to right.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
