// The system's sans-serif face, handed to the page as fonts of its own. WebKit looks a system font up afresh
// for every size and weight that it draws, some 2 ms each before the first screen shows, where a font that
// the page loads costs that once; the text looks the same, as it is the same face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_core::shell {

// One face that the system's font configuration chose for a weight and slant that the page draws.
struct SystemFace {
    std::string file;
    int index = 0;  // within the file: a collection's face in its low 16 bits, a named instance above them
    int weight = 0; // the face's own, on the scale of CSS
    bool italic = false;
    std::uintmax_t size = 0; // of the file
};

// The family that the rules below declare; the stylesheet's root font names it through `--sans`.
inline constexpr std::string_view page_family = "System sans-serif";

// More than this in faces is left to WebKit's own look-up: moving them to the page would cost more than it
// saves.
inline constexpr std::uintmax_t most_face_bytes = 8 << 20;

struct FaceSheet {
    std::string css;                  // @font-face rules for "faces/N", and `--sans` on the root
    std::vector<std::string> files;   // N is the place in this list
    std::vector<std::size_t> upright; // the files of the upright faces, which the first screen needs
};

// Empty when a face cannot be a page's font: one of several in a collection, or of a kind WebKit loads only
// from the system.
FaceSheet face_sheet(const std::vector<SystemFace>& faces);

// The faces for the weights that the page's stylesheet uses, upright and italic; empty when the system has no
// sans-serif face in a file.
std::vector<SystemFace> find_system_faces();

} // namespace vesk_core::shell
