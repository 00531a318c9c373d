// Which of the system's faces the page loads as its own, and when it leaves them to WebKit.
#include "harness/expect.hpp"
#include "shell/system_faces.hpp"

namespace vesk_core::shell {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

SystemFace face(std::string file, int weight, bool italic = false, int index = 0) {
    return {.file = std::move(file), .index = index, .weight = weight, .italic = italic, .size = 700'000};
}

TEST(FaceSheet, DeclaresEachFileOnceWithTheWeightsItServes) {
    // As the system chooses for 400, 500, 600, 700 and 750, upright and then italic.
    auto sheet =
        face_sheet({face("/f/Sans.ttf", 400), face("/f/Sans.ttf", 400), face("/f/Sans-Bold.ttf", 700),
                    face("/f/Sans-Bold.ttf", 700), face("/f/Sans-Bold.ttf", 700),
                    face("/f/Sans-Oblique.ttf", 400, true), face("/f/Sans-BoldOblique.ttf", 700, true)});
    EXPECT_THAT(sheet.files, ElementsAre("/f/Sans.ttf", "/f/Sans-Bold.ttf", "/f/Sans-Oblique.ttf",
                                         "/f/Sans-BoldOblique.ttf"));
    EXPECT_THAT(sheet.upright, ElementsAre(0, 1));
    EXPECT_EQ(sheet.css,
              "@font-face { font-family: \"System sans-serif\"; src: url(\"faces/0\"); font-weight: 400; "
              "font-style: normal; font-display: swap; }\n"
              "@font-face { font-family: \"System sans-serif\"; src: url(\"faces/1\"); font-weight: 700; "
              "font-style: normal; font-display: swap; }\n"
              "@font-face { font-family: \"System sans-serif\"; src: url(\"faces/2\"); font-weight: 400; "
              "font-style: italic; font-display: swap; }\n"
              "@font-face { font-family: \"System sans-serif\"; src: url(\"faces/3\"); font-weight: 700; "
              "font-style: italic; font-display: swap; }\n"
              ":root { --sans: \"System sans-serif\", sans-serif; }\n");
}

TEST(FaceSheet, GivesAVariableFontTheRangeOfItsInstances) {
    auto sheet =
        face_sheet({face("/f/Sans-VF.otf", 400, false, 1 << 16), face("/f/Sans-VF.otf", 500, false, 2 << 16),
                    face("/f/Sans-VF.otf", 750, false, 4 << 16)});
    EXPECT_THAT(sheet.files, ElementsAre("/f/Sans-VF.otf"));
    EXPECT_THAT(sheet.css, HasSubstr("src: url(\"faces/0\"); font-weight: 400 750; font-style: normal;"));
    // No italic face: WebKit slants the upright one, as the system would.
    EXPECT_THAT(sheet.css, Not(HasSubstr("italic")));
}

TEST(FaceSheet, LeavesToWebKitWhatAPageCannotLoadOrShouldNot) {
    auto huge = face("/f/Sans.ttf", 400);
    huge.size = most_face_bytes + 1;
    const std::vector<std::vector<SystemFace>> cases = {
        {},
        {face("/f/Sans-Italic.ttf", 400, true)},                       // no upright face
        {face("/f/Sans.ttf", 400), face("/f/CJK.ttc", 700, false, 3)}, // a collection's fourth face
        {face("/f/Sans.ttf", 400), face("/f/Sans-Bold.pfb", 700)},     // a Type 1 font
        {huge},
    };
    for (const auto& faces : cases) {
        auto sheet = face_sheet(faces);
        EXPECT_EQ(sheet.css, "");
        EXPECT_TRUE(sheet.files.empty() && sheet.upright.empty());
    }
}

} // namespace
} // namespace vesk_core::shell
