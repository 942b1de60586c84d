// Reading one picture file (PNG, JPEG or BMP) into 8-bit pixels, the format told by the file's
// first bytes rather than by its name. No GL here.
//
// Usage:
//     const picture::PictureFile file = picture::readImage(path, picture::FACE_LIMITS);
//     if (!file.note.empty()) ... tell the user once (the name says another format) ...
//     if (file.status != picture::PictureStatus::Read) ... report file.error ...
//
// PNG: palette becomes RGB, tRNS becomes alpha, 16-bit samples lose their low byte, grey of 1 to
// 8 bits becomes 8-bit grey, interlaced files are deinterlaced. Gamma and colour chunks (gAMA,
// cHRM, sRGB, iCCP) are ignored: the samples are taken as they are stored. CRC and zlib errors,
// and a file that ends early, are failures with the decoder's message.
// JPEG: baseline, progressive and arithmetic-coded; grey stays grey, CMYK and YCCK become RGB.
// A file that ends early is a failure, not a picture with a grey tail.
// BMP: as Image::Bmp reads it; 8, 24 or 32 bits per pixel (8-bit files keep their indices).
#pragma once

#include <string>
#include <vector>

namespace picture {

enum class PictureFormat { Unknown, Png, Jpeg, Bmp };

// The format's name as messages give it ("PNG", "JPEG", "BMP").
const char* formatName(PictureFormat format);

// The largest picture a caller takes, checked from the file's header before any pixel memory
// is taken. `kind` names the caller's pictures ("faces must be PNG, JPEG or BMP"), `taker` ends
// the refusal of a large one ("more than the 16384 x 16384 a face may have").
struct PictureLimits
{
    int maxWidth, maxHeight;
    const char* kind;
    const char* taker;
};

inline constexpr PictureLimits FACE_LIMITS = {16384, 16384, "faces", "a face may have"};
// A longitude-latitude picture whose 90-degree faces of 8192 get one pixel per texel. Larger
// pictures add no detail.
inline constexpr PictureLimits WORLD_PICTURE_LIMITS = {32768, 16384, "pictures",
                                                       "a longitude-latitude picture may have"};

enum class PictureStatus {
    Read,
    Unreadable, // missing, not a picture, too large, corrupt or cut short
    Unsupported // a BMP whose bits per pixel are not 8, 24 or 32
};

struct PictureFile
{
    int width = 0, height = 0;
    int channels = 0;                              // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    std::vector<unsigned char> pixels;             // rows top first, tightly packed
    PictureFormat format = PictureFormat::Unknown; // what the bytes are, when recognised
    PictureStatus status = PictureStatus::Unreadable;
    std::string error; // why, when not read; names the file where the reason is its kind
    std::string note;  // set when the name says one format and the bytes another
};

PictureFile readImage(const std::string& path, const PictureLimits& limits);

// The pixels of a picture read as RGB: grey is repeated, alpha dropped.
std::vector<unsigned char> rgbPixels(const PictureFile& file);

// What a file's first bytes say it is, by the signatures of PNG, JPEG and BMP.
PictureFormat formatOfBytes(const unsigned char* bytes, size_t size);

} // namespace picture
