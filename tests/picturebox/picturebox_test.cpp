// Picture box: every known kind shown stretched, the rest shown as nothing, GIFs playing.
#include <gtest/gtest.h>
#include <QLabel>
#include <QMovie>

#include "pictures.h"
#include "platform/widgets/picturebox.h"
#include "support/wait.h"

namespace quelvo {
namespace {

using test::encodeImage;
using test::makeGif;
using test::nearColour;

// The four colours are far apart, so even with a tolerance nearColour tells them apart.
const QRgb kRed = qRgb(220, 30, 30);
const QRgb kGreen = qRgb(30, 200, 40);
const QRgb kBlue = qRgb(30, 40, 210);
const QRgb kYellow = qRgb(230, 220, 30);
// The order matters: index i in a GIF palette and quarter i of quarters() both mean
// kGifColours[i].
const std::vector<QRgb> kGifColours = {kRed, kGreen, kBlue, kYellow};

// 16 x 16 in four 8 x 8 quarters: red, green / blue, yellow.
QImage quarters() {
    QImage image(16, 16, QImage::Format_RGB32);
    // The index (y / 8) * 2 + x / 8 gives 0 top-left, 1 top-right, 2 bottom-left and 3
    // bottom-right; pixel (12, 3) is 0 * 2 + 1 = 1, green.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, kGifColours[(y / 8) * 2 + x / 8]);
    }
    return image;
}

// The same layout as palette indexes, row by row, for makeGif.
std::vector<unsigned char> quarterIndexes() {
    std::vector<unsigned char> indexes;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            indexes.push_back(static_cast<unsigned char>((y / 8) * 2 + x / 8));
    }
    return indexes;
}

// A cursor file is an icon file of type 2 whose directory entry holds the hot spot where an icon
// has planes and bit count.
std::string cursorFile() {
    std::string file = encodeImage(quarters(), "ICO");
    // An icon file's directory entries follow a six-byte header, so offsets 6 + 4 and 6 + 6 are
    // fields of the first entry; the hot spot (8, 8) is the picture's centre.
    file[2] = 2;
    file[6 + 4] = 8;  // hot spot x
    file[6 + 6] = 8;  // hot spot y
    return file;
}

std::string twoFrameGif() {
    // First frame all index 0 (red), second all index 2 (blue), so the centre pixel shows which
    // frame is on screen.
    return makeGif(16, 16, kGifColours,
                   {std::vector<unsigned char>(256, 0), std::vector<unsigned char>(256, 2)}, 10);
}

QImage shot(PictureBox& box) {
    // Grabbing renders the widget; RGB32 lets pixels be compared with qRgb values and whole shots
    // with each other.
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct ShownCase {
    const char* name;
    std::string bytes;
    // Per-channel tolerance for nearColour: JPEG is lossy and gets 40, the others must match
    // exactly.
    int tolerance;
};

TEST(PictureBoxTest, ShowsEveryKnownKindStretchedToTheBoxAndKeepsTheBytes) {
    const ShownCase cases[] = {
        {"JPEG", encodeImage(quarters(), "JPEG"), 40},
        {"BMP", encodeImage(quarters(), "BMP"), 0},
        {"PNG", encodeImage(quarters(), "PNG"), 0},
        {"icon", encodeImage(quarters(), "ICO"), 0},
        {"cursor", cursorFile(), 0},
        {"GIF", makeGif(16, 16, kGifColours, {quarterIndexes()}), 0},
        {"PCX in planes", test::ppmToPcx(quarters()), 0},
        {"PCX in 24 bits", test::ppmToPcx(quarters(), {"-24bit"}), 0},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBox box;
        box.resize(200, 120);
        box.setPictureBytes(c.bytes);
        EXPECT_TRUE(box.hasPicture());
        // The bytes are kept exactly as given, not re-encoded.
        EXPECT_EQ(box.pictureBytes(), c.bytes);
        // The corners of the box are the corners of the picture: it fills the box.
        QImage image = shot(box);
        // Stretched to 200 x 120, each 8 x 8 quarter covers 100 x 60, so (50, 30) is the centre of
        // red and (150, 90) the centre of yellow.
        EXPECT_TRUE(nearColour(image.pixel(2, 2), kRed, c.tolerance));
        EXPECT_TRUE(nearColour(image.pixel(197, 2), kGreen, c.tolerance));
        EXPECT_TRUE(nearColour(image.pixel(2, 117), kBlue, c.tolerance));
        EXPECT_TRUE(nearColour(image.pixel(197, 117), kYellow, c.tolerance));
        EXPECT_TRUE(nearColour(image.pixel(50, 30), kRed, c.tolerance));
        EXPECT_TRUE(nearColour(image.pixel(150, 90), kYellow, c.tolerance));
    }
}

TEST(PictureBoxTest, BorderAndUnstretchedPicture) {
    PictureBox box;
    box.resize(200, 120);
    box.setBorder(PictureBox::Border::SingleLine);
    box.setPictureBytes(encodeImage(quarters(), "PNG"));
    QImage framed = shot(box);
    // With a single-line border the outermost pixel belongs to the border, and the stretched
    // picture runs from (1, 1) to (198, 118).
    EXPECT_FALSE(nearColour(framed.pixel(0, 0), kRed, 0));
    EXPECT_TRUE(nearColour(framed.pixel(1, 1), kRed, 0));
    EXPECT_TRUE(nearColour(framed.pixel(198, 118), kYellow, 0));

    box.setStretch(false);
    QImage natural = shot(box);
    // Unstretched, the 16 x 16 picture keeps its size from the border's inner corner: (4, 4) falls
    // in red and (13, 13) in yellow.
    EXPECT_TRUE(nearColour(natural.pixel(1 + 3, 1 + 3), kRed, 0));
    EXPECT_TRUE(nearColour(natural.pixel(1 + 12, 1 + 12), kYellow, 0));
    // The box's centre lies far beyond the picture's 16 pixels, so none of its colours is there.
    for (QRgb c : kGifColours)
        EXPECT_FALSE(nearColour(natural.pixel(100, 60), c, 0));
}

TEST(PictureBoxTest, BytesThatAreNoKnownPictureShowNothingAndAreKept) {
    const std::string png = encodeImage(quarters(), "PNG");
    const std::string gif = twoFrameGif();
    const std::string ppm = encodeImage(quarters(), "PPM");
    // The bytes hold NULs, so the length 13 is given explicitly.
    const std::string garbage("\x01\x02\x00\xFFgarbage\x00\x7F", 13);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", garbage},
        {"HTML error page",
         "<html><head><title>404 Not Found</title></head><body>no such skin"
         "</body></html>"},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG behind one byte", " " + png},
        {"GIF header only", gif.substr(0, 13)},
        {"GIF cut in its first frame", gif.substr(0, 40)},
        {"GIF with its first frame only", gif.substr(0, gif.size() * 3 / 5)},
        {"GIF cut in its last frame", gif.substr(0, gif.size() - 4)},
        {"GIF without its trailer", gif.substr(0, gif.size() - 1)},
        {"BMP magic and garbage", "BM" + garbage},
        {"JPEG magic and garbage", "\xFF\xD8\xFF" + garbage},
        {"icon header and garbage", std::string("\0\0\1\0", 4) + garbage},
        {"PCX header only", test::ppmToPcx(quarters()).substr(0, 128)},
        {"PPM, a picture of a kind not shown", ppm},
    };
    // A box never given bytes is the picture of nothing every case is compared with.
    PictureBox empty;
    empty.resize(200, 120);
    const QImage nothing = shot(empty);
    // Each case follows a shown picture, PNG or a playing GIF, so bad bytes must clear what was
    // shown, movie included.
    for (const std::string& before : {png, gif}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " after " << (before == png ? "PNG" : "GIF"));
            PictureBox box;
            box.resize(200, 120);
            box.setPictureBytes(before);
            ASSERT_TRUE(box.hasPicture());
            box.setPictureBytes(c.bytes);
            EXPECT_FALSE(box.hasPicture());
            EXPECT_EQ(box.movie(), nullptr);
            EXPECT_EQ(box.pictureBytes(), c.bytes);
            // The shot must equal the empty box pixel for pixel.
            EXPECT_EQ(shot(box), nothing);
        }
    }
}

// Every frame is drawn on the whole canvas while a GIF plays: a huge canvas, thousands of frames
// or many frames on a big canvas would keep a core busy, so the box refuses them; up to the
// bounds it shows them.
TEST(PictureBoxTest, GifsTooCostlyToPlayAreRefused) {
    const struct {
        const char* name;
        QSize canvas;
        int frames;
        QSize frame;
        bool shown;
    } cases[] = {
        {"2,000 frames on a 4,000 x 4,000 canvas", {4000, 4000}, 2000, {1, 1}, false},
        {"2,000 frames", {16, 16}, 2000, {16, 16}, false},
        {"a frame of 48 MB on a small canvas", {16, 16}, 1, {4000, 3000}, false},
        {"600 frames on a 1,024 x 1,024 canvas", {1024, 1024}, 600, {8, 8}, false},
        {"1,000 frames on 64 x 64", {64, 64}, 1000, {64, 64}, true},
        {"32 frames on a 1,024 x 1,024 canvas", {1024, 1024}, 32, {8, 8}, true},
    };
    // The bounds lie between the cases: on small canvases 1,000 frames are shown and 2,000
    // refused; on 1,024 x 1,024, 32 are shown and 600 refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = test::makeCostlyGif(c.canvas, c.frames, c.frame);
        PictureBox box;
        box.setPictureBytes(gif);
        EXPECT_EQ(box.hasPicture(), c.shown);
        EXPECT_EQ(box.movie() != nullptr, c.shown);
        // Refused bytes are kept all the same.
        EXPECT_EQ(box.pictureBytes(), gif);
    }
}

TEST(PictureBoxTest, AnimatedGifPlays) {
    PictureBox box;
    box.resize(100, 100);
    box.show();
    box.setPictureBytes(twoFrameGif());
    ASSERT_TRUE(box.hasPicture());
    ASSERT_NE(box.movie(), nullptr);
    // The first frame is all red.
    EXPECT_TRUE(nearColour(shot(box).pixel(50, 50), kRed, 0));
    const int first = box.movie()->currentFrameNumber();
    // Within 1 s the movie must move on to another frame.
    EXPECT_TRUE(test::waitFor([&] { return box.movie()->currentFrameNumber() != first; }, 1000));
    // The frames reach the screen, not only the movie: red and blue take turns.
    EXPECT_TRUE(test::waitFor([&] { return nearColour(shot(box).pixel(50, 50), kBlue, 0); }, 1000));
    EXPECT_TRUE(test::waitFor([&] { return nearColour(shot(box).pixel(50, 50), kRed, 0); }, 1000));
}

TEST(PictureBoxTest, TransparentLabelTextStaysVisibleOverThePicture) {
    PictureBox box;
    box.resize(232, 320);
    box.setBorder(PictureBox::Border::SingleLine);
    // The label is a child of the box and covers most of it.
    QLabel label("WWWW WWWW", &box);
    label.setGeometry(7, 15, 216, 288);
    // With a translucent background only the glyphs are drawn over the picture.
    label.setAttribute(Qt::WA_TranslucentBackground);
    label.setStyleSheet("color: black; background: transparent;");
    QFont font = label.font();
    font.setPixelSize(40);
    label.setFont(font);
    label.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label.setWordWrap(true);

    // Two solid colours, so the check does not hang on one colour happening to match.
    for (QRgb colour : {kRed, kBlue}) {
        QImage solid(8, 8, QImage::Format_RGB32);
        solid.fill(colour);
        box.setPictureBytes(encodeImage(solid, "PNG"));
        QImage image = shot(box);
        int picture = 0, text = 0;
        // Only the label's rectangle, 216 x 288 pixels, is counted.
        for (int y = 15; y < 15 + 288; ++y) {
            for (int x = 7; x < 7 + 216; ++x) {
                QRgb p = image.pixel(x, y);
                picture += nearColour(p, colour, 0);
                // A tolerance of 60 also counts the nearly black edges of smoothed glyphs as text.
                text += nearColour(p, qRgb(0, 0, 0), 60);
            }
        }
        // More than half the label's area shows the picture, so the label paints no background
        // over it.
        EXPECT_GT(picture, 216 * 288 / 2) << "the label hides the picture";
        EXPECT_GT(text, 50) << "the label's text is not drawn over the picture";
    }
}

}  // namespace
}  // namespace quelvo
