// The controls' fonts as the system draws them.
#include "stdctrls.h"
#include "win32peer.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct Drawn
{
    bool outline = false;
    int characterHeight = 0, cellHeight = 0;
};

// The font a control's window draws with, as the screen measures it.
Drawn DrawnFont(HWND window)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return {(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0,
            metrics.tmHeight - metrics.tmInternalLeading, metrics.tmHeight};
}

struct Case
{
    const char* name;
    int height;
    bool outline;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << "height " << c.height;
}

// Wine's bitmap "MS Sans Serif", the face wine 10 gives the form's label, is here this
// process's own (wine 8 lacks it): 13, 16 and 20 px high, twice that, nothing between.
class RasterFace : public testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        const char* file = std::getenv("OVRESTAL_RASTER_FONT");
        if (!file || !*file)
            return;
        std::wstring name = L"Z:" + WideFromUtf8(file);
        std::replace(name.begin(), name.end(), L'/', L'\\');
        added_ = AddFontResourceExW(name.c_str(), FR_PRIVATE, nullptr) > 0;
    }
    static inline bool added_ = false;
};

} // namespace

// Kept at a height it has; at another an outline face of that height, so that the text
// grows with the dpi as every other part of the window does.
TEST_P(RasterFace, IsKeptWhereItHasTheHeightElseAnOutlineFaceOfTheHeight)
{
    ASSERT_TRUE(added_) << "no raster font to add (fonts-wine's sserife.fon)";
    TLabel label(nullptr);
    label.SetFont({"MS Sans Serif", GetParam().height, true, true, true});
    label.Caption = "\xC2\xE2\xE5\xE4\xE8\xF2\xE5"; // "Введите"
    const Drawn drawn = DrawnFont(label.Peer()->Window());
    EXPECT_EQ(drawn.outline, GetParam().outline);
    EXPECT_NEAR(GetParam().height < 0 ? drawn.characterHeight : drawn.cellHeight,
                std::abs(GetParam().height), 1);
    EXPECT_EQ(label.Height(), drawn.cellHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, RasterFace,
    testing::Values(Case{"ItsSmallest", -11, false}, Case{"ItsLargestCell", 20, false},
                    Case{"AsTheLabelAt144Dpi", -29, true}, Case{"ACellBetween", 29, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
