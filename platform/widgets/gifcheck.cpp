// GIF completeness and cost check over giflib: decodes every frame's pixels and reads to the
// trailer, counting what playing the picture would cost.
#include "platform/widgets/gifcheck.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace quelvo::widgets {
namespace {

struct Source {
    std::string_view bytes;
    std::size_t at = 0;
};

// Serves giflib from the byte view, never past its end; once the bytes run out fewer than wanted
// come back, and a negative request gives 0.
int readBytes(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->bytes.size() - source->at);
    std::memcpy(into, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// Four bytes a pixel; a negative side counts as 0: 100 by 50 gives 20000.
std::size_t pixelBytes(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 0)) *
           static_cast<std::size_t>(std::max(height, 0)) * 4;
}

bool skipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // Every sub-block is read until giflib reports none left, so a cut-off extension fails here.
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

}  // namespace

bool isWholeGif(std::string_view bytes, const GifLimits& limits) {
    Source source{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readBytes, &error));
    if (!gif)
        return false;
    const std::size_t canvas = pixelBytes(gif->SWidth, gif->SHeight);
    // A canvas with no pixels is not a picture.
    if (canvas == 0 || canvas > limits.maxCanvasBytes)
        return false;
    int frames = 0;
    std::size_t decoded = 0;
    std::vector<GifPixelType> line;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return false;  // cut short before the trailer, or a byte no record starts with
        if (record == TERMINATE_RECORD_TYPE)
            return frames > 0;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!skipExtension(gif.get()))
                return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return false;
        const GifImageDesc& frame = gif->Image;
        const std::size_t frameBytes = pixelBytes(frame.Width, frame.Height);
        // The frame counter goes up before the check, so the frame after maxFrames fails.
        if (frameBytes == 0 || frameBytes > limits.maxCanvasBytes || ++frames > limits.maxFrames)
            return false;
        // A frame smaller than the canvas still costs the whole canvas: a 10 by 10 frame on a 100
        // by 100 canvas counts as 40000, not 400.
        decoded += std::max(frameBytes, canvas);
        if (decoded > limits.maxDecodedBytes)
            return false;
        line.resize(static_cast<std::size_t>(frame.Width));
        for (int row = 0; row < frame.Height; ++row) {
            // Reading every row forces each pixel to decode, so data cut short inside a frame
            // fails.
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return false;
        }
    }
}

}  // namespace quelvo::widgets
