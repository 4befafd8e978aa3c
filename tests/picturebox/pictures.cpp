// Real picture files for the tests: Qt's writers, netpbm's ppmtopcx and giflib.
#include "pictures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace quelvo::test {

// Saves through a QBuffer into an in-memory QByteArray at quality 100. A refused save is a
// non-fatal test failure naming the format, and the bytes written so far, possibly none, are still
// returned.
std::string encodeImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 100)) << format;
    return data.toStdString();
}

// Starts ppmtopcx before anything is encoded, so a missing tool ends the helper with a recorded
// failure and an empty result. Otherwise the image goes to the tool's standard input as a PPM, and
// its standard output is the returned PCX.
std::string ppmToPcx(const QImage& image, const QStringList& arguments) {
    QProcess tool;
    tool.start("ppmtopcx", arguments);
    if (!tool.waitForStarted(10000)) {
        ADD_FAILURE() << "ppmtopcx did not start: netpbm is needed (scripts/install-deps)";
        return {};
    }
    // Converting to RGB32 first gives Qt's PPM writer the same 32-bit RGB image whatever the
    // source format.
    std::string ppm = encodeImage(image.convertToFormat(QImage::Format_RGB32), "PPM");
    tool.write(ppm.data(), static_cast<qint64>(ppm.size()));
    // Closing the write channel tells the tool its input has ended. Without it, ppmtopcx would
    // wait for more and waitForFinished would time out.
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(10000));
    // The tool's standard error is attached to a non-zero exit code so the failure message says
    // why.
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().toStdString();
}

namespace {

// The giflib output callback. UserData is the std::string handed to EGifOpen, and returning the
// full length tells giflib every byte was taken.
int appendToString(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

}  // namespace

// The encoder appends straight into `out` through appendToString. `colours` becomes the global
// map, and each frame is written as a full-canvas image with its own delay. Every index row is
// taken from `frame`, so each frame must hold at least width × height indexes.
std::string makeGif(int width, int height, const std::vector<QRgb>& colours,
                    const std::vector<std::vector<unsigned char>>& frames, int delayCs) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToString, &error);
    if (!gif) {
        ADD_FAILURE() << "EGifOpen: " << GifErrorString(error);
        return {};
    }
    std::vector<GifColorType> entries;
    for (QRgb c : colours) {
        entries.push_back({static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                           static_cast<GifByteType>(qBlue(c))});
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    // Marks the file GIF89a, which the application and graphics control extensions below belong
    // to.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    if (frames.size() > 1) {
        // The application block's data: sub-block 1 followed by a little-endian loop count of 0,
        // which players take as looping forever.
        static const unsigned char loopForever[3] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loopForever) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const auto& frame : frames) {
        // No transparent index and unspecified disposal, so each frame simply replaces the whole
        // canvas after `delayCs` hundredths of a second.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delayCs, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // The `ok &&` chains stop calling giflib after the first failure, so gif->Error still
        // holds that failure's code when it is reported.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            // Row y starts at y × width in the frame's index vector. For example, a 4-wide frame's
            // third row is indexes 8 to 11. The const_cast is only for EGifPutLine's parameter
            // type.
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(frame.data()) + y * width, width) ==
                 GIF_OK;
        }
    }
    // A failure is reported, but the file is still closed and the map freed, and whatever bytes
    // were written are returned.
    EXPECT_TRUE(ok) << GifErrorString(gif->Error);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Compares red, green and blue only, ignoring alpha. Example: (10,20,30) against (12,20,29) passes
// with tolerance 2 but fails with 1, because red differs by 2.
bool nearColour(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace quelvo::test

namespace quelvo::test {

// Uses a two-entry black and white global map and a one-bit colour resolution. One row buffer is
// reused for every frame: frame f is filled with index f % 2, so frames alternate black and white.
// No control or loop extension is written.
std::string makeCostlyGif(QSize canvas, int frames, QSize frame) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToString, &error);
    if (!gif) {
        ADD_FAILURE() << "EGifOpen: " << GifErrorString(error);
        return {};
    }
    GifColorType entries[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, entries);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, canvas.width(), canvas.height(), 1, 0, map) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width()));
    for (int f = 0; ok && f < frames; ++f) {
        std::fill(line.begin(), line.end(), static_cast<GifPixelType>(f % 2));
        ok = EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < frame.height(); ++y)
            ok = EGifPutLine(gif, line.data(), frame.width()) == GIF_OK;
    }
    EXPECT_TRUE(ok) << GifErrorString(gif->Error);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

}  // namespace quelvo::test
