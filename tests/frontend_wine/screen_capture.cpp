#include "tests/frontend_wine/screen_capture.h"

namespace {

// A 32-bit top-down bitmap selected into a memory DC, read back as RGB.
class TDrawing {
 public:
  TDrawing(HDC reference, int width, int height) : Width(width), Height(height) {
    Dc = CreateCompatibleDC(reference);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    Old = SelectObject(Dc, Bitmap);
  }
  ~TDrawing() {
    SelectObject(Dc, Old);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  TDrawing(const TDrawing&) = delete;
  TDrawing& operator=(const TDrawing&) = delete;

  TRgbImage Image() const {
    TRgbImage image{.Width = Width, .Height = Height, .Rgb = {}};
    if (!Bits)
      return image;
    GdiFlush();
    const uint8_t* pixel = static_cast<const uint8_t*>(Bits);
    for (int i = 0; i < Width * Height; ++i, pixel += 4) {
      image.Rgb.push_back(pixel[2]);
      image.Rgb.push_back(pixel[1]);
      image.Rgb.push_back(pixel[0]);
    }
    return image;
  }

  HDC Dc = nullptr;

 private:
  int Width, Height;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  void* Bits = nullptr;
};

}  // namespace

TRgbImage CaptureScreen(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  TRgbImage image;
  {
    TDrawing drawing(screen, width, height);
    if (BitBlt(drawing.Dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY))
      image = drawing.Image();
  }
  ReleaseDC(nullptr, screen);
  return image;
}

TRgbImage DrawTextAlone(const std::string& text, HFONT font, COLORREF textColor,
                        COLORREF background, int width, int height) {
  HDC screen = GetDC(nullptr);
  TRgbImage image;
  {
    TDrawing drawing(screen, width, height);
    RECT rect{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(drawing.Dc, &rect, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(drawing.Dc, font);
    SetTextColor(drawing.Dc, textColor);
    SetBkMode(drawing.Dc, TRANSPARENT);
    DrawTextA(drawing.Dc, text.c_str(), -1, &rect, DT_LEFT | DT_EXPANDTABS);
    SelectObject(drawing.Dc, oldFont);
    image = drawing.Image();
  }
  ReleaseDC(nullptr, screen);
  return image;
}

COLORREF PixelAt(const TRgbImage& image, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * image.Width + x) * 3;
  return RGB(image.Rgb[at], image.Rgb[at + 1], image.Rgb[at + 2]);
}
