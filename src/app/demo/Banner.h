// The banners of the demo's packages: a night sky, a few stars and the package's title,
// lettered as large as fits.
#pragma once

#include <string>

#include "ui/WinUi.h"

namespace demo {

inline constexpr int kBannerWidth = 400;
inline constexpr int kBannerHeight = 100;
// Blank kept on either side of the title.
inline constexpr int kBannerMargin = 12;

struct Banner {
    std::string file;     // a Windows bitmap file, 24 bits per pixel; empty when none could be drawn
    int fontHeight = 0;   // of the title, in pixels
    int textWidth = 0;    // of the title as drawn
};

// The title at the largest font height up to 34 pixels whose text leaves the margins free.
Banner DrawBanner(const std::string& title, COLORREF tint);

}  // namespace demo
