// Whether GIF bytes are a whole picture a window can afford to play.
#pragma once

#include <cstddef>
#include <string_view>

namespace quelvo::widgets {

// What a GIF may ask of the picture box: every frame is drawn onto the whole canvas while it
// plays, so a huge canvas or thousands of frames keep a core busy and memory taken.
struct GifLimits {
    int maxFrames = 1000;
    // Of the canvas, and of any one frame, at four bytes a pixel.
    std::size_t maxCanvasBytes = std::size_t{32} << 20;
    // Of all frames together, each counted at least at the canvas's size.
    std::size_t maxDecodedBytes = std::size_t{128} << 20;
};

// The bytes are one GIF whose frames all decode to their last pixel, followed by the trailer, and
// within `limits`. A transfer cut short anywhere, even inside the last frame's data, fails.
bool isWholeGif(std::string_view bytes, const GifLimits& limits = {});

}  // namespace quelvo::widgets
