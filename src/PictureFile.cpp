/*
 * Turns a path into 8-bit pixels or into a sentence saying why not. The first 32 bytes choose the
 * decoder, and the file name matters only for a note about a mismatch. A BMP is then opened again
 * by path through Image::Bmp, while PNG and JPEG files are loaded whole and handed to the
 * decoders, which call back into the size check and buffer helpers at the end. Status starts as
 * Unreadable and becomes Read last, so an early return with an error set is already a complete
 * failure result.
 */
#include "PictureFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Bmp.h"
#include "FileExtension.h"
#include "HugePages.h"
#include "PictureDecoders.h"

namespace fs = std::filesystem;

namespace picture {

namespace {

// Enough for every signature below and for a BMP's size fields.
constexpr size_t SNIFFED_BYTES = 32;

// The length is compared first, so memcmp never reads past the end of a short file.
bool startsWith(const std::vector<unsigned char>& bytes, const char* signature, size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// Formats we do not read but can name, with their article, so that the refusal says what the
// file is.
const char* otherFormatName(const std::vector<unsigned char>& bytes)
{
    struct Signature
    {
        const char* bytes;
        size_t length;
        const char* name;
    };
    // Lengths are written out because some signatures contain zero bytes, where strlen would stop
    // early.
    static const Signature signatures[] = {
        {"GIF87a", 6, "a GIF"},
        {"GIF89a", 6, "a GIF"},
        {"8BPS", 4, "a PSD"},
        {"#?RADIANCE", 10, "an HDR"},
        {"#?RGBE", 6, "an HDR"},
        {"\x53\x80\xF6\x34", 4, "a PIC"},
        {"II*\0", 4, "a TIFF"},
        {"MM\0*", 4, "a TIFF"},
        {"\0\0\0\x0C"
         "jP  ",
         8, "a JPEG 2000"},
        {"\x76\x2F\x31\x01", 4, "an OpenEXR"},
        {"qoif", 4, "a QOI"},
    };
    for (const Signature& signature : signatures)
        if (startsWith(bytes, signature.bytes, signature.length))
            return signature.name;
    // RIFF is a container shared with other formats such as WAV, so the type at bytes 8 to 11
    // decides; bytes 4 to 7 hold a size that varies.
    if (startsWith(bytes, "RIFF", 4) && bytes.size() >= 12 &&
        std::memcmp(&bytes[8], "WEBP", 4) == 0)
        return "a WebP";
    return nullptr;
}

// Serves only the mismatch note in readImage(); a name with another extension, or none, gives
// Unknown and so no note.
PictureFormat formatOfName(const std::string& path)
{
    if (hasExtension(path, ".png"))
        return PictureFormat::Png;
    if (hasExtension(path, ".jpg") || hasExtension(path, ".jpeg"))
        return PictureFormat::Jpeg;
    if (hasExtension(path, ".bmp"))
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

PictureFile failure(const std::string& error)
{
    PictureFile file;
    file.error = error;
    return file;
}

std::string notAPicture(const std::string& path, const std::vector<unsigned char>& head,
                        const PictureLimits& limits)
{
    const char* other = otherFormatName(head);
    const std::string what =
        other ? std::string("is ") + other + " image" : "is not a PNG, JPEG or BMP file";
    return path + " " + what + "; " + limits.kind + " must be PNG, JPEG or BMP";
}

// Each byte is widened to unsigned before the shift, since a top byte of 128 or more would not fit
// a signed int. FE FF FF FF gives -2.
int32_t littleEndian32(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

// The size a BMP header gives, read as Image::Bmp reads it (32-bit fields whatever the header's
// size), checked before the reader takes memory; empty when the header is too short to say.
std::string bmpSizeRefusal(const std::vector<unsigned char>& head, const PictureLimits& limits)
{
    // The height field ends at byte 26 (offset 22 plus 4).
    if (head.size() < 26)
        return "";
    // Held in 64 bits so that negating the lowest 32-bit value, -2147483648, cannot overflow. A
    // negative height marks rows stored top first, so only its magnitude is compared with the
    // limits.
    const int64_t width = littleEndian32(&head[18]), height = littleEndian32(&head[22]);
    return detail::sizeRefusal(width < 0 ? -width : width, height < 0 ? -height : height, limits);
}

void readBmp(const std::string& path, const std::vector<unsigned char>& head,
             const PictureLimits& limits, PictureFile& file)
{
    file.error = bmpSizeRefusal(head, limits);
    if (!file.error.empty())
        return;
    Image::Bmp bmp;
    if (!bmp.read(path.c_str())) {
        file.error = bmp.getError();
        return;
    }
    const int bitCount = bmp.getBitCount();
    // Only these depths give the channel counts used here: 8, 24 and 32 bits become 1, 3 and 4. A
    // 16-bit file would come out as 2 and pass for grey with alpha.
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) {
        file.error = std::to_string(bitCount) + " bits per pixel";
        file.status = PictureStatus::Unsupported;
        return;
    }
    // The header was checked as the reader reads it; the picture it made is checked again, so
    // that no reading of the header can bring a picture past the limits.
    file.error = detail::sizeRefusal(bmp.getWidth(), bmp.getHeight(), limits);
    if (!file.error.empty())
        return;
    file.width = bmp.getWidth();
    file.height = bmp.getHeight();
    file.channels = bitCount / 8;
    file.pixels.assign(bmp.getDataRGB(), bmp.getDataRGB() + bmp.getDataSize());
    file.status = PictureStatus::Read;
}

// Up to `count` bytes from the start of the file (all of it for count 0); false when it
// cannot be opened or read.
bool readBytes(const std::string& path, size_t count, std::vector<unsigned char>& bytes,
               std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        if (count == 0) {
            in.seekg(0, std::ios::end);
            // tellg() gives -1 on failure, which would become a huge size_t; it is raised to 0
            // instead.
            count = size_t(std::max<std::streamoff>(in.tellg(), 0));
            in.seekg(0);
        }
        bytes.resize(count);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
        // A file shorter than `count` sets eofbit and failbit but not badbit, so it still succeeds
        // with what was there: a 10-byte file asked for 32 yields 10 bytes.
        bytes.resize(size_t(in.gcount()));
        if (!in.bad())
            return true;
    }
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
}

} // namespace

const char* formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Unknown: break;
    }
    return "unknown";
}

PictureFormat formatOfBytes(const unsigned char* bytes, size_t size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, png, 8) == 0)
        return PictureFormat::Png;
    // Sizes are tested before bytes are touched, so an empty input is Unknown. The two-letter BMP
    // test is the weakest: any file starting with "BM" passes it and is left to the BMP reader to
    // judge.
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureFormat::Jpeg;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

PictureFile readImage(const std::string& path, const PictureLimits& limits)
{
    std::error_code ignored;
    // With an error_code this overload does not throw; a missing path yields false and is reported
    // by readBytes() below.
    if (fs::is_directory(path, ignored))
        return failure(path + " is a folder, not a picture");
    std::vector<unsigned char> head;
    std::string error;
    if (!readBytes(path, SNIFFED_BYTES, head, error))
        return failure(error);
    if (head.empty())
        return failure(path + " is empty");

    PictureFile file;
    file.format = formatOfBytes(head.data(), head.size());
    if (file.format == PictureFormat::Unknown) {
        file.error = notAPicture(path, head, limits);
        return file;
    }
    const PictureFormat named = formatOfName(path);
    if (named != PictureFormat::Unknown && named != file.format)
        file.note = path + " is a " + formatName(file.format) + " file despite its name; read as " +
                    formatName(file.format);

    if (file.format == PictureFormat::Bmp) {
        readBmp(path, head, limits, file);
        return file;
    }
    std::vector<unsigned char> bytes;
    // A failure writes its reason straight into the result, whose status is still Unreadable.
    if (!readBytes(path, 0, bytes, file.error))
        return file;
    if (file.format == PictureFormat::Png)
        detail::decodePng(bytes, limits, file);
    else
        detail::decodeJpeg(bytes, limits, file);
    return file;
}

std::vector<unsigned char> rgbPixels(const PictureFile& file)
{
    // Multiplied as size_t because 32768 x 16384 pixels of 4 channels make 2^31 bytes, one more
    // than an int holds. A picture that was not read has size 0 and gives an empty result.
    const size_t count = size_t(file.width) * size_t(file.height);
    const size_t channels = size_t(file.channels);
    const bool grey = channels < 3;
    std::vector<unsigned char> rgb(count * 3);
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[3 * i + c] = file.pixels[i * channels + (grey ? 0 : c)];
    return rgb;
}

namespace detail {

std::string sizeRefusal(int64_t width, int64_t height, const PictureLimits& limits)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // The limits are inclusive: with a maximum width of 16384, 16384 passes and 16385 is refused.
    if (width > limits.maxWidth || height > limits.maxHeight)
        return "the picture is " + size + " pixels, more than the " +
               std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + " " +
               limits.taker;
    return "";
}

void reservePixels(std::vector<unsigned char>& pixels, size_t size)
{
    // Reserving leaves the memory unwritten, so the advice comes before the pages are first
    // touched. A later resize to the same size stays within this capacity and keeps the advised
    // buffer.
    pixels.reserve(size);
    hugepages::adviseBuffer(pixels.data(), size);
}

std::string claimRefusal(int64_t width, int64_t height, size_t fileSize)
{
    return "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the file's " + std::to_string(fileSize) + " bytes can hold";
}

} // namespace detail

} // namespace picture
