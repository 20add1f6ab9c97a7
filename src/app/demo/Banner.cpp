/*
 * Draws a 400 by 100 banner into a 24-bit DIB section and returns it as a complete bitmap file.
 * The background is painted row by row, from the tint at the top down to near black. Then 120
 * stars from a fixed-seed generator are added, so every banner has the same sky. The title font
 * shrinks one pixel at a time from 34 until the text fits between the margins, and the chosen
 * height and width are returned along with the file.
 */
#include "app/demo/Banner.h"

namespace demo {

namespace {

constexpr int kLargestFont = 34;
constexpr int kSmallestFont = 10;

// Bold Tahoma at the given pixel height; the caller owns the returned font.
HFONT TitleFont(int height) {
    return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Tahoma");
}

int TextWidth(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

Banner DrawBanner(const std::string& title, COLORREF tint) {
    Banner banner;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kBannerWidth;
    info.bmiHeader.biHeight = kBannerHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    ui::GdiObject<HBITMAP> bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Without a bitmap, the banner is returned with an empty file.
    if (!bitmap) {
        DeleteDC(dc);
        return banner;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap.Get());
    for (int y = 0; y < kBannerHeight; ++y) {
        // Row 0 keeps the full tint, while row 99 has a fade of 252, leaving 3/255 of it.
        const int fade = 255 * y / kBannerHeight;
        ui::GdiObject<HBRUSH> row(CreateSolidBrush(RGB(GetRValue(tint) * (255 - fade) / 255,
                                                       GetGValue(tint) * (255 - fade) / 255,
                                                       GetBValue(tint) * (255 - fade) / 255)));
        RECT line = {0, y, kBannerWidth, y + 1};
        FillRect(dc, &line, row.Get());
    }
    // A fixed seed, so every banner gets the same stars.
    unsigned seed = 4711;
    for (int i = 0; i < 120; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed >> 8) % kBannerWidth;
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>(seed >> 8) % kBannerHeight;
        // b runs from 140 to 255, and blue is never below it, so the stars lean blue-white.
        const int b = 140 + static_cast<int>(seed >> 20) % 116;
        SetPixel(dc, x, y, RGB(b, b, 255 - (255 - b) / 2));
    }

    // The largest height whose text fits between the margins; a long title gets a smaller one.
    ui::GdiObject<HFONT> font;
    HGDIOBJ oldFont = nullptr;
    for (int height = kLargestFont; height >= kSmallestFont; --height) {
        HFONT candidate = TitleFont(height);
        HGDIOBJ previous = SelectObject(dc, candidate);
        // The first selection returns the DC's own font, which is kept so it can be restored at
        // the end.
        if (!oldFont) oldFont = previous;
        font.Reset(candidate);  // the one before is no longer selected, so it can go
        banner.fontHeight = height;
        banner.textWidth = TextWidth(dc, title);
        // The room is 400 - 24 = 376 pixels; if not even height 10 fits, the loop still ends at
        // 10.
        if (banner.textWidth <= kBannerWidth - 2 * kBannerMargin) break;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(240, 230, 176));
    RECT area = {kBannerMargin, 0, kBannerWidth - kBannerMargin, kBannerHeight};
    DrawTextA(dc, title.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Makes sure GDI has finished drawing into bits before they are copied.
    GdiFlush();

    // Rows are padded to 4 bytes; 400 * 3 = 1200 already is a multiple of 4, so the pixels take
    // 120,000 bytes.
    const int rowBytes = (kBannerWidth * 3 + 3) / 4 * 4;
    const DWORD pixelBytes = static_cast<DWORD>(rowBytes * kBannerHeight);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + pixelBytes;
    info.bmiHeader.biSizeImage = pixelBytes;
    banner.file.assign(reinterpret_cast<const char*>(&file), sizeof(file));
    banner.file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    // Rows are copied as the DIB stores them, bottom row first, since biHeight is positive.
    banner.file.append(static_cast<const char*>(bits), pixelBytes);

    // Restored before DeleteDC, so the font and bitmap are no longer selected when GdiObject frees
    // them.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return banner;
}

}  // namespace demo
