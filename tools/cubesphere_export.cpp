// cubesphere_export: writes the cube-sphere mesh for a chosen subdivision, radius and shading
// to an OBJ or GLB file, for use in other tools. The viewer itself takes no options.
#include "AtomicFile.h"
#include "Cubesphere.h"
#include "ExportOptions.h"
#include "MeshExport.h"

#include <iostream>

namespace {

constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_BAD_ARGUMENTS = 2;

bool writeMesh(const ExportOptions& options, const Cubesphere& sphere, std::string& error)
{
    return writeFileAtomically(
        options.outputPath,
        [&](std::ostream& out, std::string& writeError) {
            if (options.format == ExportFormat::Obj) {
                writeObj(out, sphere, options.gridLines);
                return true;
            }
            return writeGlb(out, sphere, options.primitivePerFace, writeError);
        },
        error);
}

void reportSuccess(const ExportOptions& options, const Cubesphere& sphere)
{
    std::cout << "Wrote " << options.outputPath << ": "
              << (options.format == ExportFormat::Obj ? "OBJ" : "GLB") << ", subdivision "
              << sphere.getSubdivision() << ", radius " << sphere.getRadius() << ", "
              << (sphere.getSmooth() ? "smooth" : "flat") << ", " << sphere.getVertexCount()
              << " vertices, " << sphere.getTriangleCount() << " triangles";
    if (options.gridLines) {
        std::cout << ", " << sphere.getLineIndexCount() / 2 << " line segments";
    }
    if (options.format == ExportFormat::Glb) {
        std::cout << (options.primitivePerFace ? ", one primitive per face" : ", one primitive");
    }
    std::cout << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 0 ? argv[0] : "cubesphere_export";
    ParsedOptions parsed = parseExportOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << "\nTry '" << program << " --help'."
                  << std::endl;
        return EXIT_BAD_ARGUMENTS;
    }
    const ExportOptions& options = parsed.options;
    if (options.help) {
        std::cout << exportUsage(program);
        return 0;
    }

    Cubesphere sphere(options.radius, options.subdivision, options.smooth);
    std::string error;
    if (!writeMesh(options, sphere, error)) {
        std::cerr << program << ": " << error << std::endl;
        return EXIT_WRITE_FAILED;
    }
    reportSuccess(options, sphere);
    return 0;
}
