// OBJ and GLB writers for the cube-sphere mesh. Floats are written so that a reader gets back
// exactly the mesh's values: shortest round-trip text in OBJ, raw little-endian bits in GLB.
#include "MeshExport.h"

#include "Cubesphere.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

const char* const FACE_NAMES[6] = {"pos_x", "neg_x", "pos_y", "neg_y", "pos_z", "neg_z"};
const char* const OBJ_LINE_GROUP_SUFFIX = "_lines";

namespace {

constexpr int FACE_COUNT = 6;
constexpr size_t FLUSH_SIZE = 1 << 20;

// Collects text or bytes and hands them to the stream in large pieces.
class BufferedOut
{
public:
    explicit BufferedOut(std::ostream& out) : out(out) { buffer.reserve(FLUSH_SIZE + 256); }
    ~BufferedOut() { flush(); }

    void text(const char* s) { buffer.append(s); }
    void number(float value)
    {
        char digits[32];
        buffer.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    void number(unsigned int value)
    {
        char digits[16];
        buffer.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    void littleEndian(uint32_t value)
    {
        char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
        buffer.append(bytes, 4);
    }
    void littleEndian(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        littleEndian(bits);
    }
    void bytes(const std::string& s) { buffer.append(s); }
    void endItem()
    {
        if (buffer.size() >= FLUSH_SIZE) {
            flush();
        }
    }
    void flush()
    {
        out.write(buffer.data(), std::streamsize(buffer.size()));
        buffer.clear();
    }

private:
    std::ostream& out;
    std::string buffer;
};

// ---- OBJ ----

void writeObjHeader(BufferedOut& out, const Cubesphere& sphere, bool gridLines)
{
    out.text("# Cube-sphere mesh written by cubesphere_export\n# subdivision ");
    out.number(unsigned(sphere.getSubdivision()));
    out.text(", radius ");
    out.number(sphere.getRadius());
    out.text(sphere.getSmooth() ? ", smooth shading\n# " : ", flat shading\n# ");
    out.number(sphere.getVertexCount());
    out.text(" vertices, ");
    out.number(sphere.getTriangleCount());
    out.text(" triangles");
    if (gridLines) {
        out.text(", ");
        out.number(sphere.getLineIndexCount() / 2);
        out.text(" grid line segments");
    }
    out.text("\no cubesphere\n");
}

void writeObjVertexData(BufferedOut& out, const char* keyword, const float* values,
                        unsigned int count, int components, bool flipLast)
{
    for (unsigned int i = 0; i < count; ++i) {
        out.text(keyword);
        for (int c = 0; c < components; ++c) {
            float value = values[size_t(i) * components + c];
            out.text(" ");
            out.number(flipLast && c == components - 1 ? 1.0f - value : value);
        }
        out.text("\n");
        out.endItem();
    }
}

// OBJ indices start at 1; every corner uses the same index for position, texture coordinate
// and normal, because the mesh keeps them in step.
void writeObjTriangles(BufferedOut& out, const unsigned int* indices, unsigned int count)
{
    for (unsigned int i = 0; i + 2 < count; i += 3) {
        out.text("f");
        for (int corner = 0; corner < 3; ++corner) {
            unsigned int index = indices[i + corner] + 1;
            out.text(" ");
            out.number(index);
            out.text("/");
            out.number(index);
            out.text("/");
            out.number(index);
        }
        out.text("\n");
        out.endItem();
    }
}

void writeObjLines(BufferedOut& out, const unsigned int* lineIndices, unsigned int count)
{
    for (unsigned int i = 0; i + 1 < count; i += 2) {
        out.text("l ");
        out.number(lineIndices[i] + 1);
        out.text(" ");
        out.number(lineIndices[i + 1] + 1);
        out.text("\n");
        out.endItem();
    }
}

// ---- GLB ----

constexpr uint32_t GLB_MAGIC = 0x46546C67; // "glTF"
constexpr uint32_t GLB_VERSION = 2;
constexpr uint32_t CHUNK_JSON = 0x4E4F534A; // "JSON"
constexpr uint32_t CHUNK_BIN = 0x004E4942;  // "BIN\0"
constexpr uint32_t GL_FLOAT_TYPE = 5126;
constexpr uint32_t GL_UNSIGNED_INT_TYPE = 5125;
constexpr uint32_t GL_ARRAY_BUFFER_TARGET = 34962;
constexpr uint32_t GL_ELEMENT_ARRAY_BUFFER_TARGET = 34963;
constexpr uint32_t FLOATS_PER_VERTEX = 8;
constexpr uint32_t VERTEX_BYTES = FLOATS_PER_VERTEX * sizeof(float);

// A run of vertices and the triangles that use only them: the whole mesh or one cube face.
struct Part
{
    uint32_t firstVertex, vertexCount, firstIndex, indexCount;
};

std::vector<Part> splitIntoParts(const Cubesphere& sphere, bool perFace)
{
    uint32_t parts = perFace ? FACE_COUNT : 1;
    uint32_t vertices = sphere.getVertexCount() / parts;
    uint32_t indices = sphere.getIndexCount() / parts;
    std::vector<Part> result;
    for (uint32_t p = 0; p < parts; ++p) {
        result.push_back({p * vertices, vertices, p * indices, indices});
    }
    return result;
}

// Shortest text that reads back as exactly this float: glTF readers compare min and max with
// the data bit for bit, and they parse JSON numbers as doubles.
std::string exactNumber(float value)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, double(value)).ptr);
}

void appendPositionBounds(std::ostringstream& json, const Cubesphere& sphere, const Part& part)
{
    float low[3], high[3];
    const float* positions = sphere.getVertices() + size_t(part.firstVertex) * 3;
    for (int c = 0; c < 3; ++c) {
        low[c] = high[c] = positions[c];
    }
    for (uint32_t v = 0; v < part.vertexCount; ++v) {
        for (int c = 0; c < 3; ++c) {
            float value = positions[size_t(v) * 3 + c];
            low[c] = value < low[c] ? value : low[c];
            high[c] = value > high[c] ? value : high[c];
        }
    }
    json << ",\"min\":[" << exactNumber(low[0]) << "," << exactNumber(low[1]) << ","
         << exactNumber(low[2]) << "],\"max\":[" << exactNumber(high[0]) << ","
         << exactNumber(high[1]) << "," << exactNumber(high[2]) << "]";
}

// Part p uses accessors 4p (POSITION), 4p + 1 (NORMAL), 4p + 2 (TEXCOORD_0), 4p + 3 (indices).
void appendPrimitives(std::ostringstream& json, size_t partCount)
{
    for (size_t p = 0; p < partCount; ++p) {
        uint32_t a = uint32_t(p) * 4;
        json << (p ? "," : "") << "{\"attributes\":{\"POSITION\":" << a << ",\"NORMAL\":" << a + 1
             << ",\"TEXCOORD_0\":" << a + 2 << "},\"indices\":" << a + 3 << ",\"mode\":4}";
    }
}

// Part p reads its vertices through buffer view 2p and its indices through 2p + 1.
void appendAccessors(std::ostringstream& json, const Cubesphere& sphere,
                     const std::vector<Part>& parts)
{
    const char* vertexAccessors[3][2] = {{"0", "VEC3"}, {"12", "VEC3"}, {"24", "VEC2"}};
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        uint32_t vertexView = uint32_t(p) * 2;
        for (int a = 0; a < 3; ++a) {
            json << (p || a ? "," : "") << "{\"bufferView\":" << vertexView
                 << ",\"byteOffset\":" << vertexAccessors[a][0]
                 << ",\"componentType\":" << GL_FLOAT_TYPE << ",\"count\":" << part.vertexCount
                 << ",\"type\":\"" << vertexAccessors[a][1] << "\"";
            if (a == 0) {
                appendPositionBounds(json, sphere, part); // required for POSITION
            }
            json << "}";
        }
        json << ",{\"bufferView\":" << vertexView + 1
             << ",\"componentType\":" << GL_UNSIGNED_INT_TYPE << ",\"count\":" << part.indexCount
             << ",\"type\":\"SCALAR\"}";
    }
}

// Buffer layout: all interleaved vertices (8 floats each, in mesh order), then all indices.
void appendBufferViews(std::ostringstream& json, const Cubesphere& sphere,
                       const std::vector<Part>& parts)
{
    uint32_t indexStart = sphere.getVertexCount() * VERTEX_BYTES;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        json << (p ? "," : "") << "{\"buffer\":0,\"byteOffset\":" << part.firstVertex * VERTEX_BYTES
             << ",\"byteLength\":" << part.vertexCount * VERTEX_BYTES
             << ",\"byteStride\":" << VERTEX_BYTES << ",\"target\":" << GL_ARRAY_BUFFER_TARGET
             << "},{\"buffer\":0,\"byteOffset\":"
             << indexStart + part.firstIndex * uint32_t(sizeof(uint32_t))
             << ",\"byteLength\":" << part.indexCount * uint32_t(sizeof(uint32_t))
             << ",\"target\":" << GL_ELEMENT_ARRAY_BUFFER_TARGET << "}";
    }
}

// One scene, one node, one mesh; a part's indices are relative to its first vertex, as its
// accessors start there.
std::string glbJson(const Cubesphere& sphere, const std::vector<Part>& parts, uint32_t binaryLength)
{
    std::ostringstream json;
    json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"cubesphere_export\"},"
         << "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
         << "\"nodes\":[{\"name\":\"cubesphere\",\"mesh\":0}],"
         << "\"meshes\":[{\"name\":\"cubesphere\",\"extras\":{\"subdivision\":"
         << sphere.getSubdivision() << ",\"radius\":" << exactNumber(sphere.getRadius())
         << ",\"smooth\":" << (sphere.getSmooth() ? "true" : "false") << "},\"primitives\":[";
    appendPrimitives(json, parts.size());
    json << "]}],\"accessors\":[";
    appendAccessors(json, sphere, parts);
    json << "],\"bufferViews\":[";
    appendBufferViews(json, sphere, parts);
    json << "],\"buffers\":[{\"byteLength\":" << binaryLength << "}]}";
    return json.str();
}

void writeGlbBinary(BufferedOut& out, const Cubesphere& sphere, const std::vector<Part>& parts)
{
    const float* vertices = sphere.getInterleavedVertices();
    size_t floatCount = size_t(sphere.getVertexCount()) * FLOATS_PER_VERTEX;
    for (size_t i = 0; i < floatCount; ++i) {
        out.littleEndian(vertices[i]);
        out.endItem();
    }
    const unsigned int* indices = sphere.getIndices();
    for (const Part& part : parts) {
        for (uint32_t i = 0; i < part.indexCount; ++i) {
            out.littleEndian(uint32_t(indices[part.firstIndex + i] - part.firstVertex));
            out.endItem();
        }
    }
}

} // namespace

void writeObj(std::ostream& stream, const Cubesphere& sphere, bool gridLines)
{
    BufferedOut out(stream);
    writeObjHeader(out, sphere, gridLines);
    unsigned int vertexCount = sphere.getVertexCount();
    writeObjVertexData(out, "v", sphere.getVertices(), vertexCount, 3, false);
    writeObjVertexData(out, "vn", sphere.getNormals(), vertexCount, 3, false);
    writeObjVertexData(out, "vt", sphere.getTexCoords(), vertexCount, 2, true);

    unsigned int indicesPerFace = sphere.getIndexCount() / FACE_COUNT;
    unsigned int lineIndicesPerFace = sphere.getLineIndexCount() / FACE_COUNT;
    // A face's grid lines get a group of their own: some readers turn a group that holds both
    // triangles and lines into lines only, losing the face.
    for (int face = 0; face < FACE_COUNT; ++face) {
        out.text("g ");
        out.text(FACE_NAMES[face]);
        out.text("\n");
        writeObjTriangles(out, sphere.getIndices() + face * indicesPerFace, indicesPerFace);
        if (gridLines) {
            out.text("g ");
            out.text(FACE_NAMES[face]);
            out.text(OBJ_LINE_GROUP_SUFFIX);
            out.text("\n");
            writeObjLines(out, sphere.getLineIndices() + face * lineIndicesPerFace,
                          lineIndicesPerFace);
        }
    }
}

bool writeGlb(std::ostream& stream, const Cubesphere& sphere, bool primitivePerFace,
              std::string& error)
{
    uint64_t binaryLength = uint64_t(sphere.getVertexCount()) * VERTEX_BYTES +
                            uint64_t(sphere.getIndexCount()) * sizeof(uint32_t);
    // The JSON part is far below 1 MiB; this margin keeps the total length within 32 bits.
    if (binaryLength > std::numeric_limits<uint32_t>::max() - (1u << 20)) {
        error = "the mesh is too large for a GLB file (4 GiB at most)";
        return false;
    }
    std::vector<Part> parts = splitIntoParts(sphere, primitivePerFace);
    std::string json = glbJson(sphere, parts, uint32_t(binaryLength));
    json.append((4 - json.size() % 4) % 4, ' '); // chunks are 4-byte aligned; JSON pads with spaces

    BufferedOut out(stream);
    uint32_t totalLength = 12 + 8 + uint32_t(json.size()) + 8 + uint32_t(binaryLength);
    out.littleEndian(GLB_MAGIC);
    out.littleEndian(GLB_VERSION);
    out.littleEndian(totalLength);
    out.littleEndian(uint32_t(json.size()));
    out.littleEndian(CHUNK_JSON);
    out.bytes(json);
    // Vertex and index data are whole 4-byte words, so the binary chunk needs no padding.
    out.littleEndian(uint32_t(binaryLength));
    out.littleEndian(CHUNK_BIN);
    writeGlbBinary(out, sphere, parts);
    return true;
}
