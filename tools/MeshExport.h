// Writers that turn a cube-sphere mesh into interchange files: Wavefront OBJ text and binary
// glTF 2.0 (.glb). They write to any stream; making the file safely is AtomicFile's job.
#pragma once

#include <ostream>
#include <string>

class Cubesphere;

// Names of the six cube faces in mesh order, as used for OBJ groups.
extern const char* const FACE_NAMES[6];
// Added to a face's name for the OBJ group of its grid lines ("pos_x_lines").
extern const char* const OBJ_LINE_GROUP_SUFFIX;

// Positions, normals, texture coordinates and triangles, one group per cube face; with
// `gridLines` also every edge of the cell grid as a line element, each face's lines in a group
// of their own after the face's group. Texture coordinate t is
// written as 1 - t, because OBJ puts v = 0 at the bottom of an image.
void writeObj(std::ostream& out, const Cubesphere& sphere, bool gridLines);

// A binary glTF 2.0 asset: one mesh with one triangle primitive, or six (one per cube face)
// when `primitivePerFace` is set, each with POSITION, NORMAL, TEXCOORD_0 and 32-bit indices.
// Returns false with `error` set when the mesh does not fit the format's 4 GiB limit.
bool writeGlb(std::ostream& out, const Cubesphere& sphere, bool primitivePerFace,
              std::string& error);
