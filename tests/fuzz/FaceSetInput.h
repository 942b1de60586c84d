// The face-set fuzz target's input: six records, one per face in face order, each a byte whose
// value modulo 3 chooses the file's extension (.bmp, .png, .jpg), a 16-bit little-endian length
// and that many bytes of the file. Records cut short by the input's end give shorter files or
// empty ones. Shared by the target and the seed maker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

inline constexpr const char* FACE_SET_EXTENSIONS[] = {".bmp", ".png", ".jpg"};

struct FaceRecord
{
    int extension = 0; // index into FACE_SET_EXTENSIONS
    std::string bytes;
};

inline std::vector<FaceRecord> readFaceRecords(const uint8_t* data, size_t size, int count)
{
    std::vector<FaceRecord> records(static_cast<size_t>(count));
    size_t at = 0;
    for (FaceRecord& record : records) {
        if (at + 3 > size)
            break;
        record.extension = data[at] % 3;
        const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        const size_t taken = std::min(length, size - at);
        record.bytes.assign(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
    }
    return records;
}

inline std::string writeFaceRecord(int extension, const std::string& bytes)
{
    const size_t length = std::min<size_t>(bytes.size(), 0xFFFF);
    std::string record = {char(extension), char(length & 0xFF), char(length >> 8)};
    return record + bytes.substr(0, length);
}

} // namespace fuzzing
