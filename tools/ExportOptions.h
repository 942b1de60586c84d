// Command-line options of the mesh export tool: what to build, which file format, where to
// write, and the help text that explains them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Projection.h"

enum class ExportFormat { Obj, Glb };

struct ExportOptions
{
    static constexpr int MAX_SUBDIVISION = 500;
    // The largest face made of a picture; common glTF readers take textures up to this edge.
    static constexpr int MAX_FACE_SIZE = 4096;

    int subdivision = 40;
    float radius = 1.0f;
    bool smooth = true;
    Projection projection = Projection::Equiangular;
    ExportFormat format = ExportFormat::Obj;
    bool gridLines = false;        // OBJ only: the cell grid as line elements
    bool primitivePerFace = false; // GLB only: six primitives instead of one
    std::string facesPath;         // cube-map faces to texture the mesh with; empty for none
    double frontLongitude = 0;     // a picture's faces: the longitude shown on +Z, in degrees
    int faceSize = 0;              // a picture's face edge; 0 for its width / 4 (a power of two)
    bool unlit = false;            // textured GLB only: materials ask readers not to light them
    std::string outputPath;
    bool help = false; // --help was asked for; nothing else is set
};

struct ParsedOptions
{
    ExportOptions options;
    std::string error; // empty when the arguments are valid
};

// The files a textured OBJ export writes beside OUTPUT: "NAME.mtl" and "NAME_pos_x.png" to
// "NAME_neg_z.png", where NAME is OUTPUT without its extension and with spaces and '#' made
// '_'. Paths as OUTPUT gives its directory; the OBJ and the library name the others by file
// name alone.
struct ObjCompanions
{
    std::string materialLibrary;
    std::array<std::string, 6> textures;
};
ObjCompanions objCompanions(const std::string& outputPath);

// Parses the arguments after the program name.
ParsedOptions parseExportOptions(const std::vector<std::string>& args);

std::string exportUsage(const std::string& programName);
