// Writers that turn a cube-sphere mesh into interchange files: Wavefront OBJ text and binary
// glTF 2.0 (.glb). They write to any stream; making the file safely is AtomicFile's job.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

class Cubesphere;

// Names of the six cube faces in mesh order, as used for OBJ groups.
extern const char* const FACE_NAMES[6];
// Added to a face's name for the OBJ group of its grid lines ("pos_x_lines").
extern const char* const OBJ_LINE_GROUP_SUFFIX;

// Texture coordinates at which the viewer's cube-map lookup finds each vertex's direction, on
// the face whose sixth of the mesh holds the vertex (so that no face's coordinates wrap): two
// floats per vertex, s and t from 0 to 1, t = 0 on the face image's top row. They differ from
// the mesh's own, which are equi-angular, while a cube-map face is a gnomonic projection.
std::vector<float> cubemapTexCoords(const Cubesphere& sphere);

// The six cube faces' images as PNG file bytes, in mesh order, and whether a glTF reader
// should show their colours without lighting.
struct FaceTextures
{
    std::array<std::string, 6> png;
    bool unlit = false;
};

// Positions, normals, texture coordinates and triangles, one group per cube face; with
// `gridLines` also every edge of the cell grid as a line element, each face's lines in a group
// of their own after the face's group. Texture coordinate t is
// written as 1 - t, because OBJ puts v = 0 at the bottom of an image.
void writeObj(std::ostream& out, const Cubesphere& sphere, bool gridLines);

// As writeObj, but with the cube-map texture coordinates, a "mtllib" line naming
// `materialLibrary` and a "usemtl" per face group, the material named like the group.
void writeTexturedObj(std::ostream& out, const Cubesphere& sphere, bool gridLines,
                      const std::string& materialLibrary);

// The material library for writeTexturedObj: one material per face, its diffuse map the file
// named in `textureFiles` (mesh order), relative to the library's own directory.
void writeMtl(std::ostream& out, const std::array<std::string, 6>& textureFiles);

// A binary glTF 2.0 asset: one mesh with one triangle primitive, or six (one per cube face)
// when `primitivePerFace` is set, each with POSITION, NORMAL, TEXCOORD_0 and 32-bit indices.
// Returns false with `error` set when the mesh does not fit the format's 4 GiB limit.
bool writeGlb(std::ostream& out, const Cubesphere& sphere, bool primitivePerFace,
              std::string& error);

// A binary glTF 2.0 asset with one primitive per cube face, each with its own material whose
// base colour texture is that face's image, embedded, sampled with clamp-to-edge; texture
// coordinates from cubemapTexCoords. Errors as for writeGlb.
bool writeTexturedGlb(std::ostream& out, const Cubesphere& sphere, const FaceTextures& textures,
                      std::string& error);
