// Pictures for the tests, made and read outside the code under test: PNG decoded through
// libpng's simplified reader (not the row reader behind picture::readImage), JPEG written
// through libjpeg's compressor in the kinds the reader must take.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace picturetest {

struct DecodedImage
{
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels; // rows top first; empty when undecodable
};

// `channels` 0 keeps the file's own channel count; 1 to 4 converts to that many. Meant for
// 8-bit files without gamma chunks, such as the project writes.
inline DecodedImage decodePng(const std::string& png, int channels = 0)
{
    static const png_uint_32 formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                          PNG_FORMAT_RGBA};
    DecodedImage image;
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, png.data(), png.size()))
        return image;
    image.channels = channels ? channels : int(PNG_IMAGE_PIXEL_CHANNELS(reader.format));
    reader.format = formats[image.channels];
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&reader);
        return DecodedImage{};
    }
    image.width = int(reader.width);
    image.height = int(reader.height);
    image.pixels = std::move(pixels);
    return image;
}

inline DecodedImage readPngFile(const std::string& path, int channels = 0)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return decodePng(bytes, channels);
}

// Ycck: baseline, CMYK stored as YCCK (colour transformed, as Adobe's programs write it).
enum class JpegKind { Baseline, Progressive, Arithmetic, Ycck };

// `channels` 1 (grey), 3 (RGB) or 4 (CMYK as printed: 255 is full ink). CMYK is stored the way
// Adobe's programs store it, inverted, with the Adobe marker that says so.
inline bool writeJpegFile(const std::string& path, int width, int height, int channels,
                          const unsigned char* pixels, int quality = 95,
                          JpegKind kind = JpegKind::Baseline)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // a failure here ends the test program, as it should
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (kind == JpegKind::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution colour: the fixtures are a few pixels wide, with colour edges between
    // rows that subsampling would blur together.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&info);
    info.arith_code = kind == JpegKind::Arithmetic;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<unsigned char> row(rowBytes);
    while (info.next_scanline < info.image_height) {
        const unsigned char* in = pixels + info.next_scanline * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = channels == 4 ? static_cast<unsigned char>(255 - in[i]) : in[i];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace picturetest
