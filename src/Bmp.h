// Image::Bmp: one decoded Windows bitmap (8, 16, 24 or 32 bits per pixel), its reader and its
// writer. Decoded pixels are kept top row first, without row padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace Image {

class Bmp
{
public:
    // Largest decoded pixel array, and largest stored pixel area, that `read` accepts: 1 GiB,
    // far above any texture a GL driver takes, and small enough that a lying header cannot
    // make the reader allocate without bound.
    static constexpr int64_t MAX_DATA_SIZE = int64_t(1) << 30;

    Bmp();
    Bmp(const Bmp& other);
    Bmp& operator=(const Bmp& rhs);
    ~Bmp();

    // Largest decoded pixel array of a run-length file, whose few bytes can claim any size.
    static constexpr int64_t MAX_RUN_LENGTH_DATA_SIZE = int64_t(64) << 20;

    // Loads a file. On failure the object is empty and getError() tells why. Accepted:
    // uncompressed, bit-field (masks tested, not applied) and 8-bit run-length files with
    // 8, 16, 24 or 32 bits per pixel. The colour table is never read: 8-bit images keep their
    // palette indices. Run-length pixels that the stream leaves unpainted are index 0.
    bool read(const char* fileName);

    // Writes an uncompressed file from `pixels`: |height| rows of width * channelCount bytes,
    // top row first (the order `read` delivers), red-green-blue(-alpha) for 3 or 4 channels,
    // a grey-ramp colour table for 1 channel. The height goes into the header unchanged: a
    // positive height gives the usual bottom-up file (the rows are written last row first), a
    // negative height a top-down file (rows written as given). Either way `read` gives back the
    // caller's rows. Changes only the error message of this object.
    // Refused: more than 4 channels, and images larger than `read` accepts. The file is written
    // under a temporary name beside `fileName` and renamed over it only when complete, so a
    // failure leaves an earlier file whole; an existing `fileName` must be a regular file (or a
    // link to one).
    bool save(const char* fileName, int width, int height, int channelCount,
              const unsigned char* pixels);
    // The same file's bytes to a stream, for a caller that places the file itself (such as a
    // set of files replaced together). False when refused or when the stream fails.
    bool write(std::ostream& out, int width, int height, int channelCount,
               const unsigned char* pixels);

    void init(); // back to an empty image
    void printSelf() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitCount() const { return bitCount; }
    int getDataSize() const { return dataSize; }
    // The pixels in the file's channel order, and in red, green, blue (alpha) order. For bit
    // counts other than 24 and 32 the two orders are the same and both return one array.
    const unsigned char* getData() const { return data; }
    const unsigned char* getDataRGB() const { return dataRGB; }
    std::string getError() const { return errorMessage; }

    // Decodes an 8-bit run-length stream as one continuous byte stream: end-of-line codes and
    // deltas do not move the output, so only streams that paint every row completely, in
    // order, come out right (use decodeRLE8Rows for files). This form trusts its input to end
    // with an end-of-bitmap code and to fit the output.
    static bool decodeRLE8(const unsigned char* encoded, unsigned char* output);
    // Bounded form of the continuous decoder: false when the stream would read past
    // `encodedSize` bytes or write past `outputSize` bytes; nothing outside either buffer is
    // touched.
    static bool decodeRLE8(const unsigned char* encoded, size_t encodedSize, unsigned char* output,
                           size_t outputSize);
    // Decodes an 8-bit run-length stream into a width x height image, top row first, row by
    // row as the format defines it: end of line goes to the start of the next row, a delta
    // moves the position right and up (towards the top of a bottom-up image), pixels beyond a
    // row's end or past the last row are dropped. The stream ends at an end-of-bitmap code or
    // where its bytes run out; a run cut off there keeps what it painted. Every pixel that the
    // stream leaves unpainted is 0. Reads at most `encodedSize` bytes and writes exactly
    // width * height; false only for null pointers or negative sizes.
    static bool decodeRLE8Rows(const unsigned char* encoded, size_t encodedSize,
                               unsigned char* output, int width, int height, bool bottomUp);
    static void flipImage(unsigned char* data, int width, int height, int channelCount);
    static void swapRedBlue(unsigned char* data, int dataSize, int channelCount);
    static int getColorCount(const unsigned char* data, int dataSize);
    static void buildGrayScalePalette(unsigned char* palette, int paletteSize);
    // The letters R, G, B, A ordered from the largest mask value to the smallest.
    static std::string orderBitMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                     uint32_t alphaMask);

private:
    bool fail(const char* message); // empties the object, keeps the message, returns false

    int width;
    int height;
    int bitCount;
    int dataSize;
    unsigned char* data;    // start of the one block that holds both arrays (std::free)
    unsigned char* dataRGB; // data + dataSize for 24 and 32 bits, otherwise data
    std::string errorMessage;
};

} // namespace Image
