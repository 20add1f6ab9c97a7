// The demo's banners letter every title whole: a long title gets a smaller font, a short one
// the largest. Windows only: the banner is drawn with GDI.
#include <gtest/gtest.h>

#include "app/demo/Banner.h"

namespace {

TEST(DemoBanner, TitleFitsBetweenTheMargins) {
    const struct {
        const char* title;
        bool smaller;  // needs a font below the largest
    } cases[] = {
        {"ORVA Base for X-wing Alliance", true},
        {"ORVA Base for TIE Fighter 95", true},
        {"Assault Gunboat Mk II", false},
        {"TIE Hunter", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const demo::Banner banner = demo::DrawBanner(c.title, RGB(20, 36, 90));
        ASSERT_FALSE(banner.file.empty());
        EXPECT_EQ(banner.file.substr(0, 2), "BM");
        EXPECT_LE(banner.textWidth, demo::kBannerWidth - 2 * demo::kBannerMargin);
        EXPECT_GT(banner.textWidth, 0);
        EXPECT_EQ(banner.fontHeight < 34, c.smaller) << banner.fontHeight;
    }
}

}  // namespace
