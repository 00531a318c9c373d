/*
 * Asks Fontconfig which file it would choose for the sans-serif family at each weight of the page,
 * upright first and then italic. Each choice is listed with its file, its index in that file, its
 * own weight and its size. One failed match or unreadable size empties the whole result, so a list
 * that is not empty covers all the upright weights.
 */
#include "shell/system_faces.hpp"

#include "support/owned.hpp"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <filesystem>

namespace vesk_core::shell {
namespace {

// The weights that the stylesheet sets.
constexpr int page_weights[] = {400, 500, 600, 700, 750};

using Pattern = Owned<FcPattern, FcPatternDestroy>;

// As WebKit asks: the generic family, with the user's configuration applied.
Pattern chosen_face(int weight, bool italic) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // OpenType and Fontconfig count weights on different scales: 400 becomes 80 and 700 becomes
    // 200.
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The matcher expects both substitutions, in this order: the configuration's rules first, then
    // defaults for what they left unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

// Fontconfig may hold the same property as an integer or as a double. A missing property, or one
// of another type such as a range, gives the fallback.
double number_in(FcPattern* pattern, const char* object, double fallback) {
    FcValue value;
    if (FcPatternGet(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    if (value.type == FcTypeInteger)
        return value.u.i;
    return value.type == FcTypeDouble ? value.u.d : fallback;
}

} // namespace

std::vector<SystemFace> find_system_faces() {
    std::vector<SystemFace> faces;
    for (bool italic : {false, true}) {
        for (int weight : page_weights) {
            auto match = chosen_face(weight, italic);
            FcChar8* file = nullptr;
            if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
                return {};
            std::error_code error;
            auto size = std::filesystem::file_size(reinterpret_cast<const char*>(file), error);
            if (error)
                return {};
            // The face's own weight is listed, not the one asked for. Where a family has only a
            // regular and a bold, 700 and 750 may both find the bold, which is then listed twice
            // with weight 700.
            auto own_weight = FcWeightToOpenTypeDouble(number_in(match.get(), FC_WEIGHT, FC_WEIGHT_REGULAR));
            // A face without the slant asked for is left to be slanted by WebKit, as the system would.
            auto slant = static_cast<int>(number_in(match.get(), FC_SLANT, FC_SLANT_ROMAN));
            if (italic && slant == FC_SLANT_ROMAN)
                continue;
            faces.push_back({.file = reinterpret_cast<const char*>(file),
                             .index = static_cast<int>(number_in(match.get(), FC_INDEX, 0)),
                             .weight = static_cast<int>(std::lround(own_weight)),
                             .italic = italic,
                             .size = size});
        }
    }
    return faces;
}

} // namespace vesk_core::shell
