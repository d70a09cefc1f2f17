/*
 * Tests JpegCodec against turbojpeg. Pictures are built bottom-up in BGR and encoded. They are
 * then decoded by the codec in two ways: Decode into bottom-up BGR, and DecodeUpright32 into
 * top-down 4-byte rows with a stride. Some are also decoded by the bare library, to check
 * orientation, odd sizes and colours within a tolerance of 12. Other cases feed short buffers,
 * damaged, truncated or table-less streams, checking the returned status, that refused buffers
 * stay unwritten, and that one codec object still decodes good frames after bad ones.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/JpegCodec.h"

namespace ormidon {
namespace {

// An upright picture of four colour bands from top to bottom: red, green, blue, white,
// stored in the pipeline layout (bottom-up BGR).
std::vector<uint8_t> Bands(int width, int height) {
    static const uint8_t kBgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    std::vector<uint8_t> picture(BgrPictureBytes(width, height));
    for (int y = 0; y < height; ++y) {  // y counts from the top of the picture
        // y * 4 / height picks the band: with height 96, rows 0–23 are red, 24–47 green, 48–71
        // blue and 72–95 white.
        const uint8_t* colour = kBgr[y * 4 / height];
        // Row y from the top is stored at height - 1 - y, so the top row lands last in memory,
        // e.g. at offset 95 * width * 3 for height 96.
        uint8_t* row = picture.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = colour[c];
        }
    }
    return picture;
}

// The four bands of `width` x `height` as a JPEG of quality 75.
std::vector<uint8_t> BandsJpeg(JpegCodec& codec, int width, int height) {
    std::vector<uint8_t> jpeg;
    // A failed encode leaves `jpeg` empty, which callers check with ASSERT_FALSE(jpeg.empty()).
    EXPECT_TRUE(codec.Encode(Bands(width, height), width, height, 75, jpeg));
    return jpeg;
}

// Pixel (x, y counted from the top) of a bottom-up BGR picture.
const uint8_t* PixelFromTop(const std::vector<uint8_t>& picture, int width, int height, int x,
                            int y) {
    // With width 17 and height 96, pixel (8, 0) sits at (95 * 17 + 8) * 3 = 4869.
    return picture.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
}

void ExpectNear(const uint8_t* pixel, const uint8_t (&bgr)[3]) {
    // A tolerance of 12 per channel absorbs the loss of JPEG at qualities 75 and 90.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], bgr[c], 12) << "channel " << c;
}

TEST(JpegCodec, RoundTripKeepsOrientationColoursAndOddWidths) {
    // 704 is a multiple of 16, while 642 and 17 leave partly filled blocks at the right edge.
    for (int width : {704, 642, 17}) {
        const int height = 96;
        JpegCodec codec;
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(codec.Encode(Bands(width, height), width, height, 90, jpeg));
        ASSERT_GE(jpeg.size(), 4u);
        // 0xFF 0xD8 is the JPEG start-of-image marker.
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);

        // Decoded by the bare library top-down as RGB, the first rows must be red: the
        // encoder turned the bottom-up picture upright.
        tjhandle plain = tjInitDecompress();
        // RGB takes the same 3 bytes per pixel as BGR. A pitch of 0 tells turbojpeg the rows are
        // packed at width * 3.
        std::vector<uint8_t> rgb(BgrPictureBytes(width, height));
        ASSERT_EQ(tjDecompress2(plain, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height,
                                TJPF_RGB, 0),
                  0);
        tjDestroy(plain);
        // (width / 2) * 3 is the middle pixel of the first, top row. R near 255 and G near 0 show
        // red is on top.
        EXPECT_NEAR(rgb[(width / 2) * 3 + 0], 255, 12);
        EXPECT_NEAR(rgb[(width / 2) * 3 + 1], 0, 12);

        std::vector<uint8_t> picture(BgrPictureBytes(width, height));
        int w = 0;
        int h = 0;
        ASSERT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        const uint8_t kRed[3] = {0, 0, 255};
        const uint8_t kGreen[3] = {0, 255, 0};
        const uint8_t kBlue[3] = {255, 0, 0};
        const uint8_t kWhite[3] = {255, 255, 255};
        // Rows 4, 36, 60 and 92 (for height 96) lie inside each band, away from the borders where
        // chroma blurs across.
        ExpectNear(PixelFromTop(picture, width, height, width / 2, 4), kRed);
        ExpectNear(PixelFromTop(picture, width, height, width / 2, height * 3 / 8), kGreen);
        ExpectNear(PixelFromTop(picture, width, height, width / 2, height * 5 / 8), kBlue);
        ExpectNear(PixelFromTop(picture, width, height, width / 2, height - 4), kWhite);
    }
}

TEST(JpegCodec, Upright32DecodeFillsPaddedRowsTopDownAndRefusesAShortBuffer) {
    const int width = 17, height = 32, bytesPerLine = 80;  // 68 bytes of pixels, 12 of padding
    JpegCodec codec;
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(codec.Encode(Bands(width, height), width, height, 90, jpeg));
    std::vector<uint8_t> rows(static_cast<size_t>(bytesPerLine) * (height - 1) + width * 4, 0xAB);
    int w = 0, h = 0;
    ASSERT_EQ(codec.DecodeUpright32(jpeg, rows, bytesPerLine, w, h), JpegDecodeStatus::Decoded);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    const uint8_t kRed[3] = {0, 0, 255};
    const uint8_t kWhite[3] = {255, 255, 255};
    // This is pixel (8, 2) counted from the top, in the red band. The next check reads pixel (8,
    // 30), in the white band.
    ExpectNear(rows.data() + 2 * bytesPerLine + 8 * 4, kRed);  // top rows first
    ExpectNear(rows.data() + static_cast<size_t>(height - 2) * bytesPerLine + 8 * 4, kWhite);
    // rows[68] is the first padding byte after row 0.
    EXPECT_EQ(rows[width * 4], 0xAB) << "the padding behind a row is not written";

    std::vector<uint8_t> shortRows(rows.size() - 1, 0xCD);
    EXPECT_EQ(codec.DecodeUpright32(jpeg, shortRows, bytesPerLine, w, h),
              JpegDecodeStatus::TooLarge);
    // A stride of 67 is shorter than one 68-byte row, so it is refused even though the buffer is
    // large enough.
    EXPECT_EQ(codec.DecodeUpright32(jpeg, rows, width * 4 - 1, w, h), JpegDecodeStatus::TooLarge);
    // The refused call wrote nothing into the short buffer.
    EXPECT_EQ(shortRows[0], 0xCD);
}

// The live view decodes a picture it shows as it is straight into screen pixels: they must be
// the very pixels of the pipeline's picture, odd sizes and every edge block included.
TEST(JpegCodec, Upright32HoldsThePipelinePictureByteForByte) {
    const int width = 37, height = 29;
    std::vector<uint8_t> source(BgrPictureBytes(width, height));
    // The pattern has detail that JPEG cannot keep exactly. So the screen rows are compared with
    // the codec's own Decode output, not with `source`.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 97);
    JpegCodec codec;
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(codec.Encode(source, width, height, 75, jpeg));
    std::vector<uint8_t> picture(source.size());
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    int w = 0, h = 0;
    ASSERT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
    ASSERT_EQ(codec.DecodeUpright32(jpeg, rows, width * 4, w, h), JpegDecodeStatus::Decoded);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* expected = PixelFromTop(picture, width, height, x, y);
            // Screen rows are top-down with stride width * 4. Only the first three bytes of each
            // pixel are compared, and the fourth is left unchecked.
            const uint8_t* screen = rows.data() + (static_cast<size_t>(y) * width + x) * 4;
            ASSERT_TRUE(std::equal(expected, expected + 3, screen)) << x << "," << y;
        }
    }
}

TEST(JpegCodec, GrayscaleComesOutAsBgr) {
    const int width = 40;
    const int height = 16;
    std::vector<uint8_t> gray(width * height);
    // Column x holds x * 6 on every row, so x = 39 gives 234.
    for (int i = 0; i < width * height; ++i) gray[i] = static_cast<uint8_t>((i % width) * 6);
    tjhandle compressor = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The bare library writes a one-component grayscale JPEG, to check that the codec expands it
    // to three equal channels.
    ASSERT_EQ(tjCompress2(compressor, gray.data(), width, 0, height, TJPF_GRAY, &out, &outSize,
                          TJSAMP_GRAY, 95, 0),
              0);
    std::vector<uint8_t> jpeg(out, out + outSize);
    tjFree(out);
    tjDestroy(compressor);

    JpegCodec codec;
    // The 0xAA fill makes an unwritten pixel fail: 170 is far from x * 6 at x = 0 or 10.
    std::vector<uint8_t> picture(BgrPictureBytes(width, height), 0xAA);
    int w = 0;
    int h = 0;
    ASSERT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
    for (int x : {0, 10, 39}) {
        const uint8_t* p = PixelFromTop(picture, width, height, x, 3);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_NEAR(p[0], x * 6, 6);
    }
}

TEST(JpegCodec, RefusesWhatDoesNotFitOrCannotBeRead) {
    const int width = 64;
    const int height = 48;
    JpegCodec codec;
    std::vector<uint8_t> jpeg = BandsJpeg(codec, width, height);
    ASSERT_FALSE(jpeg.empty());

    // One byte short of the picture: nothing may be written.
    std::vector<uint8_t> small(BgrPictureBytes(width, height) - 1, 0x5A);
    int w = 0;
    int h = 0;
    // Even when refusing, Decode reports the width and height read from the header.
    EXPECT_EQ(codec.Decode(jpeg, small, w, h), JpegDecodeStatus::TooLarge);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    for (uint8_t b : small) ASSERT_EQ(b, 0x5A);

    std::vector<uint8_t> picture(BgrPictureBytes(width, height));
    // The stream starts with a start-of-image marker and a quantisation-table marker, then breaks
    // off after five bytes.
    const std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4, 5};
    EXPECT_EQ(codec.Decode(garbage, picture, w, h), JpegDecodeStatus::Unreadable);
    EXPECT_EQ(codec.Decode({}, picture, w, h), JpegDecodeStatus::Unreadable);
    // A height of height + 1 needs one more row than `picture` holds. The next call shows that a
    // width of zero is refused too.
    EXPECT_FALSE(codec.Encode(picture, width, height + 1, 75, jpeg));
    EXPECT_FALSE(codec.Encode(picture, 0, height, 75, jpeg));
}

TEST(JpegCodec, AnUnreadableFrameDoesNotSpoilTheNext) {
    const int width = 32;
    const int height = 16;
    JpegCodec codec;
    std::vector<uint8_t> jpeg = BandsJpeg(codec, width, height);
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> corruptScan = jpeg;
    // This drops the two-byte end marker. The next line inserts 0xFF 0xC0 forty bytes before the
    // new end, inside the coded scan.
    corruptScan.resize(jpeg.size() - 2);
    corruptScan.insert(corruptScan.end() - 40, {0xFF, 0xC0, 0x00});  // a marker inside the scan
    const std::vector<std::vector<uint8_t>> unreadable = {
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40),  // cut before the frame header
        {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4, 5},
        corruptScan,
    };
    std::vector<uint8_t> picture(BgrPictureBytes(width, height));
    for (const auto& bad : unreadable) {
        int w = 0;
        int h = 0;
        // The result is ignored: the check is only that the good frame after it still decodes.
        codec.Decode(bad, picture, w, h);
        EXPECT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
        EXPECT_EQ(w, width);
    }
}

// The JPEG without its quantisation tables (DQT segments), as a frame that relies on tables
// read before it would come.
std::vector<uint8_t> WithoutQuantisationTables(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // start of image
    std::size_t at = 2;
    // Segments are walked from after start-of-image up to start-of-scan (0xDA). Each big-endian
    // length counts itself but not the marker, so a length of 0x0043 spans 2 + 67 = 69 bytes.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // Every segment except the quantisation tables (0xDB) is copied.
        if (jpeg[at + 1] != 0xDB)
            out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
        at += 2 + length;
    }
    // Everything from start-of-scan onward, the coded data and the end marker, is copied
    // unchanged.
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

TEST(JpegCodec, AFrameDecodesTheSameWhateverCameBefore) {
    const int width = 32;
    const int height = 16;
    JpegCodec codec;
    std::vector<uint8_t> jpeg = BandsJpeg(codec, width, height);
    ASSERT_FALSE(jpeg.empty());
    const std::vector<uint8_t> noTables = WithoutQuantisationTables(jpeg);
    // The copy being shorter proves at least one table segment was removed.
    ASSERT_LT(noTables.size(), jpeg.size());

    std::vector<uint8_t> picture(BgrPictureBytes(width, height));
    std::vector<uint8_t> rows(static_cast<std::size_t>(width) * 4 * height);
    int w = 0;
    int h = 0;
    // Alone, and after a whole JPEG whose tables the library would otherwise still hold.
    JpegCodec fresh;
    EXPECT_EQ(fresh.Decode(noTables, picture, w, h), JpegDecodeStatus::Unreadable);
    EXPECT_EQ(fresh.DecodeUpright32(noTables, rows, width * 4, w, h), JpegDecodeStatus::Unreadable);
    ASSERT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
    // After a whole JPEG, the table-less frame must still be refused, just as on a fresh codec.
    EXPECT_EQ(codec.Decode(noTables, picture, w, h), JpegDecodeStatus::Unreadable);
    ASSERT_EQ(codec.DecodeUpright32(jpeg, rows, width * 4, w, h), JpegDecodeStatus::Decoded);
    EXPECT_EQ(codec.DecodeUpright32(noTables, rows, width * 4, w, h), JpegDecodeStatus::Unreadable);
}

TEST(JpegCodec, TruncatedFrameThatStillDecodesIsAccepted) {
    const int width = 160;
    const int height = 120;
    JpegCodec codec;
    std::vector<uint8_t> jpeg = BandsJpeg(codec, width, height);
    ASSERT_FALSE(jpeg.empty());
    // The header and the upper part of the scan remain, so the top rows still decode and must show
    // the red band.
    jpeg.resize(jpeg.size() * 2 / 3);  // the end of the scan and the end marker are gone

    std::vector<uint8_t> picture(BgrPictureBytes(width, height));
    int w = 0;
    int h = 0;
    ASSERT_EQ(codec.Decode(jpeg, picture, w, h), JpegDecodeStatus::Decoded);
    const uint8_t kRed[3] = {0, 0, 255};
    ExpectNear(PixelFromTop(picture, width, height, 80, 2), kRed);
}

}  // namespace
}  // namespace ormidon
