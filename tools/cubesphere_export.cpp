// cubesphere_export: writes the cube-sphere mesh for a chosen subdivision, radius and shading
// to an OBJ or GLB file, for use in other tools, optionally textured with a set of cube-map
// faces.
#include "AtomicFile.h"
#include "Cubesphere.h"
#include "ExportOptions.h"
#include "FaceSet.h"
#include "FaceSource.h"
#include "MeshExport.h"
#include "PngFile.h"

#include <filesystem>
#include <iostream>

namespace {

// Turns parsed command-line options into one exported cube-sphere, plain or textured. The face
// images, when asked for, are loaded and PNG-encoded before the sphere is built, so a bad face
// ends the run before any output is staged. Control then splits by texture and by format.
// Single-file outputs go through writeFileAtomically, while a textured OBJ, which needs companion
// files, goes through an AtomicFileSet. Helpers return false and fill a shared error string, which
// main prints before choosing the exit code.
constexpr int EXIT_WRITE_FAILED = 1;
// Covers only a rejected command line; faces that cannot be loaded or encoded end with 1, like a
// failed write.
constexpr int EXIT_BAD_ARGUMENTS = 2;

// Untextured export. The grid line option reaches only the OBJ writer and the primitive-per-face
// option only the GLB writer. The GLB branch can also fail with its own message, whereas the OBJ
// branch always returns true.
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

using FaceImages = std::array<faceset::FaceImage, faceset::FACE_COUNT>;

// The six faces found, read and checked as the viewer does; false with `error` naming the
// first unreadable face, or every face that does not fit.
bool readFaceSet(const std::string& path, FaceImages& faces, faceset::FacePaths& paths,
                 std::string& error)
{
    faceset::FaceFiles files = faceset::findFaceSet(path);
    if (!files.error.empty()) {
        error = files.error;
        return false;
    }
    // Copied before the loop because the messages below, and later the PNG encoding error, quote
    // these paths.
    paths = files.paths;
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        faces[k] = faceset::loadFaceImage(paths[k]);
        // Printed before the status check, so a note also appears for a face that then turns out
        // to be unreadable.
        if (!faces[k].note.empty()) {
            std::cout << faces[k].note << std::endl;
        }
        if (faces[k].status != faceset::FaceStatus::Loaded) {
            error = std::string("cannot read face ") + faceset::FACE_LABELS[k] + " '" + paths[k] +
                    "': " + faces[k].error;
            return false;
        }
    }
    // Reached only when all six faces are loaded, so the check compares complete images. Each
    // problem gets its own indented line: two problems give a three-line message.
    std::vector<std::string> problems = faceset::checkFaceSet(faces, paths);
    if (!problems.empty()) {
        error = "the faces do not make a cube map:";
        for (const std::string& problem : problems) {
            error += "\n  " + problem;
        }
        return false;
    }
    return true;
}

// The six faces made of the picture at `options.facesPath`; the console says what was done.
bool makePictureFaces(const ExportOptions& options, FaceImages& faces, faceset::FacePaths& paths,
                      std::string& error)
{
    facesource::PictureSettings settings;
    settings.frontLongitude = options.frontLongitude;
    settings.faceSize = options.faceSize;
    settings.maxFaceSize = ExportOptions::MAX_FACE_SIZE;
    facesource::MadeFaces made = facesource::facesFromPicture(options.facesPath, settings);
    if (!made.note.empty()) {
        std::cout << made.note << std::endl;
    }
    if (!made.error.empty()) {
        error = "cannot use " + made.error;
        return false;
    }
    std::cout << made.report << std::endl;
    faces = std::move(made.faces);
    // All six faces come from one picture, so each entry names it; an encoding error can then
    // quote paths[k] whichever branch filled the faces.
    paths.fill(options.facesPath);
    return true;
}

// The faces --faces names (a face set or a picture), each face encoded as PNG.
bool loadFaceTextures(const ExportOptions& options, FaceTextures& textures, std::string& error)
{
    FaceImages faces;
    faceset::FacePaths paths;
    // Either branch fills both faces and paths on success or sets error on failure, so the
    // encoding below need not know where the images came from.
    const bool read = facesource::isPicture(options.facesPath)
                          ? makePictureFaces(options, faces, paths, error)
                          : readFaceSet(options.facesPath, faces, paths, error);
    if (!read) {
        return false;
    }
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        const faceset::FaceImage& face = faces[k];
        textures.png[k] = encodePng(face.width, face.height, face.channels, face.pixels.data());
        // An empty result is the encoder's sign of failure; it carries no reason, so the message
        // names the face and its source.
        if (textures.png[k].empty()) {
            error = std::string("cannot encode face ") + faceset::FACE_LABELS[k] + " '" + paths[k] +
                    "' as PNG";
            return false;
        }
    }
    return true;
}

// The returned writer holds a reference to the string, not a copy. The string must outlive every
// call of the writer, so never pass a temporary.
FileContentsWriter bytesWriter(const std::string& bytes)
{
    return [&bytes](std::ostream& out, std::string&) {
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return true;
    };
}

// The face images, the material library and the mesh, replaced together or not at all. The
// mesh comes last, so that a reader waiting for it finds its companions in place.
bool writeTexturedObjSet(const ExportOptions& options, const Cubesphere& sphere,
                         const FaceTextures& textures, std::string& error)
{
    ObjCompanions companions = objCompanions(options.outputPath);
    std::array<std::string, 6> textureNames;
    AtomicFileSet files;
    for (size_t face = 0; face < textureNames.size(); ++face) {
        // Only the file name goes into the material library, without its directory: "out/a.png"
        // becomes "a.png". The references therefore hold as long as the files stay in one
        // directory.
        textureNames[face] = std::filesystem::path(companions.textures[face]).filename().string();
        if (!files.stage(companions.textures[face], bytesWriter(textures.png[face]), error)) {
            return false;
        }
    }
    // Captures textureNames by reference, so it must be staged after the loop above has filled all
    // six names.
    auto library = [&](std::ostream& out, std::string&) {
        writeMtl(out, textureNames);
        return true;
    };
    auto mesh = [&](std::ostream& out, std::string&) {
        std::string libraryName =
            std::filesystem::path(companions.materialLibrary).filename().string();
        writeTexturedObj(out, sphere, options.gridLines, libraryName);
        return true;
    };
    // The && chain fixes the order and stops at the first failure: commit runs only once the
    // library and the mesh are both staged.
    return files.stage(companions.materialLibrary, library, error) &&
           files.stage(options.outputPath, mesh, error) && files.commit(error);
}

// The GLB path takes the textures into the one output file, so it needs no file set. The
// primitive-per-face option is not consulted here.
bool writeTexturedMesh(const ExportOptions& options, const Cubesphere& sphere,
                       const FaceTextures& textures, std::string& error)
{
    if (options.format == ExportFormat::Obj) {
        return writeTexturedObjSet(options, sphere, textures, error);
    }
    return writeFileAtomically(
        options.outputPath,
        [&](std::ostream& out, std::string& writeError) {
            return writeTexturedGlb(out, sphere, textures, writeError);
        },
        error);
}

void reportSuccess(const ExportOptions& options, const Cubesphere& sphere, bool textured)
{
    std::cout << "Wrote " << options.outputPath << ": "
              << (options.format == ExportFormat::Obj ? "OBJ" : "GLB") << ", subdivision "
              << sphere.getSubdivision() << ", radius " << sphere.getRadius() << ", "
              << (sphere.getSmooth() ? "smooth" : "flat") << ", ";
    // The equiangular projection goes unmentioned; only another choice is named.
    if (sphere.getProjection() != Projection::Equiangular) {
        std::cout << projectionName(sphere.getProjection()) << " projection, ";
    }
    std::cout << sphere.getVertexCount() << " vertices, " << sphere.getTriangleCount()
              << " triangles";
    if (options.gridLines) {
        // Two indices make one segment, so 48 line indices are reported as 24 segments.
        std::cout << ", " << sphere.getLineIndexCount() / 2 << " line segments";
    }
    if (options.format == ExportFormat::Glb) {
        // A textured GLB is reported as one primitive per face even when that option is off.
        std::cout << (options.primitivePerFace || textured ? ", one primitive per face"
                                                           : ", one primitive");
    }
    if (textured) {
        std::cout << ", textured from " << options.facesPath << (options.unlit ? ", unlit" : "");
    }
    if (textured && options.format == ExportFormat::Obj) {
        // Derives the names again from the same output path that writeTexturedObjSet used, so both
        // must keep calling objCompanions with it.
        std::cout << ", with " << objCompanions(options.outputPath).materialLibrary
                  << " and six PNG faces";
    }
    std::cout << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 0 ? argv[0] : "cubesphere_export";
    ParsedOptions parsed = parseExportOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Errors are tested before the help flag, so a parse result carrying both prints the error and
    // returns 2.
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

    // A non-empty faces path is the only switch for texturing; without it, textures stays unfilled
    // and writeMesh never sees it.
    bool textured = !options.facesPath.empty();
    FaceTextures textures;
    std::string error;
    if (textured && !loadFaceTextures(options, textures, error)) {
        std::cerr << program << ": " << error << std::endl;
        return EXIT_WRITE_FAILED;
    }
    // Set here because loadFaceTextures fills only the PNG data; it must happen before the mesh is
    // written.
    textures.unlit = options.unlit;
    Cubesphere sphere(options.radius, options.subdivision, options.smooth, options.projection);
    bool written = textured ? writeTexturedMesh(options, sphere, textures, error)
                            : writeMesh(options, sphere, error);
    if (!written) {
        std::cerr << program << ": " << error << std::endl;
        return EXIT_WRITE_FAILED;
    }
    reportSuccess(options, sphere, textured);
    return 0;
}
