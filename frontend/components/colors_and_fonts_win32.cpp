#include "frontend/components/colors_and_fonts_win32.h"

namespace sondrel::frontend {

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

}  // namespace sondrel::frontend
