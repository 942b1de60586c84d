// JPEG through libjpeg-turbo. Its errors leave by longjmp from our error manager, so every
// function that calls into it under a setjmp holds plain data only; the pixel memory is owned
// by the caller above them.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include "PictureDecoders.h"

namespace picture::detail {

namespace {

// More scans than any encoder writes; a file of thousands of tiny scans would take minutes.
constexpr int MAX_SCANS = 500;
// Sequential Huffman coding spends at least two bits on each 8 x 8 block of the component with
// the most samples, and a single-scan file codes all its blocks in that scan.
constexpr int64_t MAX_PIXELS_PER_BYTE = 4 * 64;
// Progressive and other multi-scan files keep every coefficient (two bytes each) until their
// last scan, and a few bytes of scans can claim any size. libjpeg's memory is capped at this
// many bytes per byte of the file, plus a base, which real files stay far below.
constexpr long MAX_MEMORY_PER_BYTE = 1024;
constexpr long BASE_MEMORY = long(64) << 20;

struct JpegReader
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf leave;
    char message[JMSG_LENGTH_MAX] = "";
    bool endedEarly = false; // the data ran out: libjpeg would fill in grey and go on
};

JpegReader& readerOf(j_common_ptr info)
{
    return *static_cast<JpegReader*>(info->client_data);
}

void onError(j_common_ptr info)
{
    JpegReader& reader = readerOf(info);
    info->err->format_message(info, reader.message);
    std::longjmp(reader.leave, 1);
}

void onMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        JpegReader& reader = readerOf(info);
        if (!reader.endedEarly)
            info->err->format_message(info, reader.message);
        reader.endedEarly = true;
    }
}

void onProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MAX_SCANS) {
        JpegReader& reader = readerOf(info);
        std::snprintf(reader.message, sizeof reader.message, "more than %d scans", MAX_SCANS);
        std::longjmp(reader.leave, 1);
    }
}

bool readHeader(JpegReader& reader, const std::vector<unsigned char>& bytes)
{
    if (setjmp(reader.leave))
        return false;
    jpeg_create_decompress(&reader.info);
    reader.info.progress = &reader.progress;
    const long fileSize = long(std::min<size_t>(bytes.size(), LONG_MAX / MAX_MEMORY_PER_BYTE / 2));
    reader.info.mem->max_memory_to_use = BASE_MEMORY + MAX_MEMORY_PER_BYTE * fileSize;
    jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader.info, TRUE);
    const J_COLOR_SPACE space = reader.info.jpeg_color_space;
    reader.info.out_color_space = space == JCS_GRAYSCALE                   ? JCS_GRAYSCALE
                                  : space == JCS_CMYK || space == JCS_YCCK ? JCS_CMYK
                                                                           : JCS_RGB;
    return true;
}

// For files of several scans (progressive ones), this reads the whole file.
bool startDecoding(JpegReader& reader)
{
    if (setjmp(reader.leave))
        return false;
    jpeg_start_decompress(&reader.info);
    return !reader.endedEarly;
}

// Converts one row of CMYK as libjpeg gives it to RGB. Adobe's files store CMYK inverted, the
// others as printed.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, size_t width, bool adobe)
{
    const int inverted = adobe ? 0 : 255;
    for (size_t x = 0; x < width; ++x) {
        const unsigned char* c = cmyk + 4 * x;
        const int k = c[3] ^ inverted;
        for (int i = 0; i < 3; ++i)
            rgb[3 * x + size_t(i)] = static_cast<unsigned char>((c[i] ^ inverted) * k / 255);
    }
}

// Decodes the rows onto the end of `pixels`, whose capacity holds them all: each row is
// cleared while it is in the cache, just before libjpeg writes it, rather than the whole
// picture at once beforehand. `cmykRow` holds one row of 4 channels for CMYK files, whose rows
// are made RGB.
bool readRows(JpegReader& reader, std::vector<unsigned char>& pixels, unsigned char* cmykRow)
{
    if (setjmp(reader.leave))
        return false;
    jpeg_decompress_struct& info = reader.info;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    const size_t width = info.output_width;
    const size_t rowBytes = width * size_t(cmyk ? 3 : info.output_components);
    while (info.output_scanline < info.output_height) {
        pixels.resize(pixels.size() + rowBytes);
        unsigned char* out = pixels.data() + pixels.size() - rowBytes;
        JSAMPROW row = cmyk ? cmykRow : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (reader.endedEarly)
            return false;
        if (cmyk)
            cmykToRgb(cmykRow, out, width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    return !reader.endedEarly;
}

// The size in the first frame header (SOF), found by walking the markers from the start, so that
// a picture too large is refused before libjpeg reads further; false when there is none.
bool frameSize(const std::vector<unsigned char>& bytes, int64_t& width, int64_t& height)
{
    size_t at = 2; // after SOI
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && at + 9 <= bytes.size()) {
            height = int64_t(bytes[at + 5]) << 8 | bytes[at + 6];
            width = int64_t(bytes[at + 7]) << 8 | bytes[at + 8];
            return true;
        }
        if (marker == 0xDA || length < 2) // scan data before any frame: libjpeg will say so
            return false;
        at += 2 + length;
    }
    return false;
}

// The refusal the frame header allows: too large, or more than a single-scan Huffman file's
// bytes can hold.
std::string headerRefusal(jpeg_decompress_struct& info, size_t fileSize,
                          const PictureLimits& limits)
{
    const int64_t width = info.image_width, height = info.image_height;
    const std::string tooLarge = sizeRefusal(width, height, limits);
    if (!tooLarge.empty())
        return tooLarge;
    if (!info.arith_code && !jpeg_has_multiple_scans(&info) &&
        width * height > MAX_PIXELS_PER_BYTE * int64_t(fileSize))
        return claimRefusal(width, height, fileSize);
    return "";
}

void decodePixels(JpegReader& reader, size_t fileSize, PictureFile& file)
{
    const jpeg_decompress_struct& info = reader.info;
    if (!startDecoding(reader)) {
        if (reader.errors.msg_code == JERR_NO_BACKING_STORE) // over the memory cap
            file.error = claimRefusal(info.image_width, info.image_height, fileSize);
        return;
    }
    const size_t width = info.output_width, height = info.output_height;
    const int channels = info.out_color_space == JCS_CMYK ? 3 : info.output_components;
    reservePixels(file.pixels, width * height * size_t(channels));
    std::vector<unsigned char> cmykRow(info.out_color_space == JCS_CMYK ? width * 4 : 0);
    if (readRows(reader, file.pixels, cmykRow.data())) {
        file.width = int(width);
        file.height = int(height);
        file.channels = channels;
        file.status = PictureStatus::Read;
    }
}

} // namespace

void decodeJpeg(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
                PictureFile& file)
{
    int64_t frameWidth = 0, frameHeight = 0;
    if (frameSize(bytes, frameWidth, frameHeight)) {
        file.error = sizeRefusal(frameWidth, frameHeight, limits);
        if (!file.error.empty())
            return;
    }
    JpegReader reader;
    reader.info.client_data = &reader;
    reader.info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = onError;
    reader.errors.emit_message = onMessage;
    reader.progress.progress_monitor = onProgress;

    if (readHeader(reader, bytes)) {
        file.error = headerRefusal(reader.info, bytes.size(), limits);
        if (file.error.empty())
            decodePixels(reader, bytes.size(), file);
    }
    if (file.status != PictureStatus::Read) {
        file.pixels.clear();
        file.pixels.shrink_to_fit();
        if (file.error.empty())
            file.error = reader.message;
    }
    jpeg_destroy_decompress(&reader.info);
}

} // namespace picture::detail
