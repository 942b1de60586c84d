// OBJ and GLB writers for the cube-sphere mesh. Floats are written so that a reader gets back
// exactly the mesh's values: shortest round-trip text in OBJ, raw little-endian bits in GLB.
#include "MeshExport.h"

#include "CubemapFaces.h"
#include "Cubesphere.h"

#include <algorithm>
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

void writeObjBody(BufferedOut& out, const Cubesphere& sphere, bool gridLines,
                  const float* texCoords, bool materials)
{
    unsigned int vertexCount = sphere.getVertexCount();
    writeObjVertexData(out, "v", sphere.getVertices(), vertexCount, 3, false);
    writeObjVertexData(out, "vn", sphere.getNormals(), vertexCount, 3, false);
    writeObjVertexData(out, "vt", texCoords, vertexCount, 2, true);

    unsigned int indicesPerFace = sphere.getIndexCount() / FACE_COUNT;
    unsigned int lineIndicesPerFace = sphere.getLineIndexCount() / FACE_COUNT;
    // A face's grid lines get a group of their own: some readers turn a group that holds both
    // triangles and lines into lines only, losing the face.
    for (int face = 0; face < FACE_COUNT; ++face) {
        out.text("g ");
        out.text(FACE_NAMES[face]);
        out.text("\n");
        if (materials) {
            out.text("usemtl ");
            out.text(FACE_NAMES[face]);
            out.text("\n");
        }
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

// Part p uses accessors 4p (POSITION), 4p + 1 (NORMAL), 4p + 2 (TEXCOORD_0), 4p + 3 (indices),
// and with textures material p.
void appendPrimitives(std::ostringstream& json, size_t partCount, bool textured)
{
    for (size_t p = 0; p < partCount; ++p) {
        uint32_t a = uint32_t(p) * 4;
        json << (p ? "," : "") << "{\"attributes\":{\"POSITION\":" << a << ",\"NORMAL\":" << a + 1
             << ",\"TEXCOORD_0\":" << a + 2 << "},\"indices\":" << a + 3;
        if (textured) {
            json << ",\"material\":" << p;
        }
        json << ",\"mode\":4}";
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

uint64_t paddedToWord(uint64_t length)
{
    return (length + 3) / 4 * 4;
}

// Buffer layout: all interleaved vertices (8 floats each, in mesh order), then all indices,
// then each face image, starting on a 4-byte boundary. Face image f uses buffer view 12 + f.
void appendBufferViews(std::ostringstream& json, const Cubesphere& sphere,
                       const std::vector<Part>& parts, const FaceTextures* textures)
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
    if (!textures) {
        return;
    }
    uint64_t imageStart = indexStart + sphere.getIndexCount() * uint64_t(sizeof(uint32_t));
    for (const std::string& png : textures->png) {
        json << ",{\"buffer\":0,\"byteOffset\":" << imageStart << ",\"byteLength\":" << png.size()
             << "}";
        imageStart += paddedToWord(png.size());
    }
}

// Material f shows face image f through texture f. Not metallic and fully rough, so that a
// physically based reader lights the planet as a matte ball, as the viewer does apart from
// its highlight. The sampler filters as the viewer's cube map does and clamps at the edges,
// where each face meets the next one's own image.
void appendMaterials(std::ostringstream& json, const FaceTextures& textures)
{
    constexpr int LINEAR = 9729, LINEAR_MIPMAP_LINEAR = 9987, CLAMP_TO_EDGE = 33071;
    json << ",\"materials\":[";
    for (int face = 0; face < FACE_COUNT; ++face) {
        json << (face ? "," : "") << "{\"name\":\"" << FACE_NAMES[face]
             << "\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" << face
             << "},\"metallicFactor\":0,\"roughnessFactor\":1}"
             << (textures.unlit ? ",\"extensions\":{\"KHR_materials_unlit\":{}}" : "") << "}";
    }
    json << "],\"textures\":[";
    for (int face = 0; face < FACE_COUNT; ++face) {
        json << (face ? "," : "") << "{\"sampler\":0,\"source\":" << face << "}";
    }
    json << "],\"samplers\":[{\"magFilter\":" << LINEAR << ",\"minFilter\":" << LINEAR_MIPMAP_LINEAR
         << ",\"wrapS\":" << CLAMP_TO_EDGE << ",\"wrapT\":" << CLAMP_TO_EDGE << "}],\"images\":[";
    for (int face = 0; face < FACE_COUNT; ++face) {
        json << (face ? "," : "") << "{\"name\":\"" << FACE_NAMES[face]
             << "\",\"bufferView\":" << 2 * FACE_COUNT + face << ",\"mimeType\":\"image/png\"}";
    }
    json << "]";
    if (textures.unlit) {
        json << ",\"extensionsUsed\":[\"KHR_materials_unlit\"]";
    }
}

// One scene, one node, one mesh; a part's indices are relative to its first vertex, as its
// accessors start there.
std::string glbJson(const Cubesphere& sphere, const std::vector<Part>& parts, uint32_t binaryLength,
                    const FaceTextures* textures)
{
    std::ostringstream json;
    json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"cubesphere_export\"},"
         << "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
         << "\"nodes\":[{\"name\":\"cubesphere\",\"mesh\":0}],"
         << "\"meshes\":[{\"name\":\"cubesphere\",\"extras\":{\"subdivision\":"
         << sphere.getSubdivision() << ",\"radius\":" << exactNumber(sphere.getRadius())
         << ",\"smooth\":" << (sphere.getSmooth() ? "true" : "false") << "},\"primitives\":[";
    appendPrimitives(json, parts.size(), textures != nullptr);
    json << "]}],\"accessors\":[";
    appendAccessors(json, sphere, parts);
    json << "],\"bufferViews\":[";
    appendBufferViews(json, sphere, parts, textures);
    json << "],\"buffers\":[{\"byteLength\":" << binaryLength << "}]";
    if (textures) {
        appendMaterials(json, *textures);
    }
    json << "}";
    return json.str();
}

// The interleaved vertices, with the texture coordinates taken from `texCoords` (two floats
// per vertex), then the indices and any face images.
void writeGlbBinary(BufferedOut& out, const Cubesphere& sphere, const std::vector<Part>& parts,
                    const float* texCoords, const FaceTextures* textures)
{
    const float* vertices = sphere.getInterleavedVertices();
    for (size_t v = 0; v < sphere.getVertexCount(); ++v) {
        for (size_t i = 0; i < FLOATS_PER_VERTEX - 2; ++i) {
            out.littleEndian(vertices[v * FLOATS_PER_VERTEX + i]);
        }
        out.littleEndian(texCoords[2 * v]);
        out.littleEndian(texCoords[2 * v + 1]);
        out.endItem();
    }
    const unsigned int* indices = sphere.getIndices();
    for (const Part& part : parts) {
        for (uint32_t i = 0; i < part.indexCount; ++i) {
            out.littleEndian(uint32_t(indices[part.firstIndex + i] - part.firstVertex));
            out.endItem();
        }
    }
    if (textures) {
        for (const std::string& png : textures->png) {
            out.bytes(png);
            out.bytes(std::string(paddedToWord(png.size()) - png.size(), '\0'));
            out.endItem();
        }
    }
}

bool writeAnyGlb(std::ostream& stream, const Cubesphere& sphere, bool primitivePerFace,
                 const float* texCoords, const FaceTextures* textures, std::string& error)
{
    uint64_t binaryLength = uint64_t(sphere.getVertexCount()) * VERTEX_BYTES +
                            uint64_t(sphere.getIndexCount()) * sizeof(uint32_t);
    if (textures) {
        for (const std::string& png : textures->png) {
            binaryLength += paddedToWord(png.size());
        }
    }
    // The JSON part is far below 1 MiB; this margin keeps the total length within 32 bits.
    if (binaryLength > std::numeric_limits<uint32_t>::max() - (1u << 20)) {
        error = "the mesh is too large for a GLB file (4 GiB at most)";
        return false;
    }
    std::vector<Part> parts = splitIntoParts(sphere, primitivePerFace);
    std::string json = glbJson(sphere, parts, uint32_t(binaryLength), textures);
    json.append((4 - json.size() % 4) % 4, ' '); // chunks are 4-byte aligned; JSON pads with spaces

    BufferedOut out(stream);
    uint32_t totalLength = 12 + 8 + uint32_t(json.size()) + 8 + uint32_t(binaryLength);
    out.littleEndian(GLB_MAGIC);
    out.littleEndian(GLB_VERSION);
    out.littleEndian(totalLength);
    out.littleEndian(uint32_t(json.size()));
    out.littleEndian(CHUNK_JSON);
    out.bytes(json);
    // Each piece of the binary chunk is whole 4-byte words, so the chunk needs no padding.
    out.littleEndian(uint32_t(binaryLength));
    out.littleEndian(CHUNK_BIN);
    writeGlbBinary(out, sphere, parts, texCoords, textures);
    return true;
}

} // namespace

void writeObj(std::ostream& stream, const Cubesphere& sphere, bool gridLines)
{
    BufferedOut out(stream);
    writeObjHeader(out, sphere, gridLines);
    writeObjBody(out, sphere, gridLines, sphere.getTexCoords(), false);
}

void writeTexturedObj(std::ostream& stream, const Cubesphere& sphere, bool gridLines,
                      const std::string& materialLibrary)
{
    BufferedOut out(stream);
    writeObjHeader(out, sphere, gridLines);
    out.text("mtllib ");
    out.text(materialLibrary.c_str());
    out.text("\n");
    writeObjBody(out, sphere, gridLines, cubemapTexCoords(sphere).data(), true);
}

// White diffuse colour, so that the map's colours show as they are; no specular highlight.
void writeMtl(std::ostream& out, const std::array<std::string, 6>& textureFiles)
{
    out << "# Materials of the cube-sphere faces, written by cubesphere_export\n";
    for (int face = 0; face < FACE_COUNT; ++face) {
        out << "\nnewmtl " << FACE_NAMES[face] << "\nKd 1 1 1\nKs 0 0 0\nillum 1\nmap_Kd "
            << textureFiles[face] << "\n";
    }
}

std::vector<float> cubemapTexCoords(const Cubesphere& sphere)
{
    const float* positions = sphere.getVertices();
    unsigned int vertexCount = sphere.getVertexCount();
    unsigned int verticesPerFace = vertexCount / FACE_COUNT;
    std::vector<float> texCoords(2 * size_t(vertexCount));
    for (unsigned int v = 0; v < vertexCount; ++v) {
        const float* p = positions + 3 * size_t(v);
        cubemap::FacePoint point = cubemap::faceCoordinates(
            int(v / verticesPerFace), {double(p[0]), double(p[1]), double(p[2])});
        // On a face's border the table's ratio can miss 0 or 1 by a rounding.
        texCoords[2 * size_t(v)] = float(std::clamp(point.s, 0.0, 1.0));
        texCoords[2 * size_t(v) + 1] = float(std::clamp(point.t, 0.0, 1.0));
    }
    return texCoords;
}

bool writeGlb(std::ostream& stream, const Cubesphere& sphere, bool primitivePerFace,
              std::string& error)
{
    const float* ownTexCoords = sphere.getTexCoords();
    return writeAnyGlb(stream, sphere, primitivePerFace, ownTexCoords, nullptr, error);
}

bool writeTexturedGlb(std::ostream& stream, const Cubesphere& sphere, const FaceTextures& textures,
                      std::string& error)
{
    std::vector<float> texCoords = cubemapTexCoords(sphere);
    return writeAnyGlb(stream, sphere, true, texCoords.data(), &textures, error);
}
