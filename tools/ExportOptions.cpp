// Parses the export tool's command line strictly: every value is checked whole, so that a typo
// is reported instead of silently producing a different mesh.
#include "ExportOptions.h"

#include "ArgumentScanner.h"
#include "FileExtension.h"
#include "MeshExport.h"
#include "NumberParse.h"

#include <cctype>
#include <filesystem>
#include <optional>

namespace {

// Reads the value of --format, which must be exactly "obj" or "glb": "OBJ" and ".obj" are not
// taken. The empty result is what makes setParsed report the option.
std::optional<ExportFormat> formatFromName(const std::string& name)
{
    if (name == "obj") {
        return ExportFormat::Obj;
    }
    if (name == "glb") {
        return ExportFormat::Glb;
    }
    return std::nullopt;
}

// Used by finish only when --format was not given. No result here means that the name says nothing
// about the format, which finish turns into an error.
std::optional<ExportFormat> formatFromExtension(const std::string& path)
{
    if (hasExtension(path, ".obj")) {
        return ExportFormat::Obj;
    }
    if (hasExtension(path, ".glb")) {
        return ExportFormat::Glb;
    }
    return std::nullopt;
}

// "equiangular, cube, ..." in the order of PROJECTIONS.
std::string projectionNames()
{
    std::string names;
    for (Projection projection : PROJECTIONS) {
        // The list is still empty only at the first name, so that one gets no comma before it.
        names += (names.empty() ? "" : ", ") + std::string(projectionName(projection));
    }
    return names;
}

// Options that take a value accept "--name value" and "--name=value".
class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args) : scan(args) {}

    // Works in three steps: every argument is handled in turn, then finish checks how they fit
    // together, then the result is chosen. Errors are collected in the scanner, and an empty error
    // text means success.
    ParsedOptions run()
    {
        while (!scan.done()) {
            handle(scan.next());
        }
        // finish is skipped after an error, so the first message is not followed by one about
        // options that were never read in full. It is skipped for help too, which needs no output
        // file.
        if (scan.error().empty() && !options.help) {
            finish();
        }
        // Help wins over errors: "--help --radius x" returns help with no error. The fresh object
        // drops whatever other options had been stored by then.
        if (options.help) {
            ExportOptions helpOnly;
            helpOnly.help = true;
            return {helpOnly, ""};
        }
        // When the error is not empty, the options may be half filled and must not be used.
        return {options, scan.error()};
    }

private:
    void handle(const ArgumentScanner::Argument& arg)
    {
        // The order of the branches matters. Options with a value come first and fetch it through
        // scan.value, which covers both spellings; only then can any other argument written with
        // "=" be refused.
        const std::string& name = arg.name;
        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "-s" || name == "--subdivision") {
            setSubdivision(name, scan.value(arg));
        } else if (name == "-r" || name == "--radius") {
            setRadius(name, scan.value(arg));
        } else if (name == "-f" || name == "--format") {
            setFormat(name, scan.value(arg));
        } else if (name == "--faces") {
            setFaces(name, scan.value(arg));
        } else if (name == "--projection") {
            setProjection(name, scan.value(arg));
        } else if (name == "--front-longitude") {
            setFrontLongitude(name, scan.value(arg));
        } else if (name == "--face-size") {
            setFaceSize(name, scan.value(arg));
        } else if (arg.inlineValue) {
            // Reached by "--flat=yes", for example. Without this branch the "=yes" would be
            // dropped silently.
            fail("option '" + name + "' takes no value");
        } else if (name == "--flat" || name == "--smooth") {
            // The later of the two wins, so "--smooth --flat" gives a flat mesh.
            options.smooth = name == "--smooth";
        } else if (name == "--lines") {
            options.gridLines = true;
        } else if (name == "--per-face") {
            options.primitivePerFace = true;
        } else if (name == "--unlit") {
            options.unlit = true;
        } else if (name.size() > 1 && name[0] == '-') {
            // A lone "-" is too short to count as an option and falls through to the output file
            // name.
            fail("unknown option '" + name + "'");
        } else if (!options.outputPath.empty()) {
            fail("more than one output file given ('" + options.outputPath + "' and '" + name +
                 "')");
        } else {
            options.outputPath = name;
        }
    }

    // Stores what `parse` makes of the option's text in `target`, or fails saying what the
    // option needs; nothing when the option came without its value (already reported).
    template <typename Target, typename Parse>
    void setParsed(const std::string& name, const std::optional<std::string>& text,
                   const Parse& parse, const std::string& needs, Target& target)
    {
        if (!text) {
            return;
        }
        // The parser must return an optional, or something that can be tested and dereferenced
        // like one. The whole text is quoted in the message when it does not fit.
        const auto value = parse(*text);
        if (!value) {
            fail("option '" + name + "' needs " + needs + ", not '" + *text + "'");
            return;
        }
        // Written only after a successful parse, so a refused value leaves the default in place.
        // An option given twice keeps its last value.
        target = *value;
    }

    void setSubdivision(const std::string& name, const std::optional<std::string>& text)
    {
        // The limit in the message comes from the same constant as the check, so the two cannot
        // drift apart.
        setParsed(
            name, text,
            [](const std::string& t) { return parseInteger(t, 1, ExportOptions::MAX_SUBDIVISION); },
            "a whole number from 1 to " + std::to_string(ExportOptions::MAX_SUBDIVISION),
            options.subdivision);
    }

    void setRadius(const std::string& name, const std::optional<std::string>& text)
    {
        // Zero and negative numbers parse well but are turned into "no value" here, so "-r 0" gets
        // the same message as "-r abc".
        const auto positive = [](const std::string& t) {
            const std::optional<float> value = parseFiniteFloat(t);
            return value && *value > 0 ? value : std::nullopt;
        };
        setParsed(name, text, positive, "a positive number", options.radius);
    }

    void setFormat(const std::string& name, const std::optional<std::string>& text)
    {
        // Goes to explicitFormat and not to options.format, so that finish can tell a format that
        // was asked for from one that was not.
        setParsed(name, text, formatFromName, "'obj' or 'glb'", explicitFormat);
    }

    void setProjection(const std::string& name, const std::optional<std::string>& text)
    {
        setParsed(
            name, text, [](const std::string& t) { return parseProjection(t); },
            "one of " + projectionNames(), options.projection);
    }

    void setFaces(const std::string& name, const std::optional<std::string>& text)
    {
        // An empty path has to be refused here, because finish takes an empty facesPath to mean
        // that --faces was not given. "--faces=" would otherwise export a mesh without textures
        // and say nothing.
        if (text && text->empty()) {
            fail("option '" + name + "' needs a directory or file name prefix, not ''");
        } else if (text) {
            options.facesPath = *text;
        }
    }

    void setFrontLongitude(const std::string& name, const std::optional<std::string>& text)
    {
        // Only the name is noted, since --faces may still follow on the command line; finish
        // checks later that it did. Any finite number is taken: toLonLat wraps, so 450 shows what
        // 90 shows.
        pictureOptionGiven = name;
        setParsed(name, text, parseFiniteDouble, "a number of degrees", options.frontLongitude);
    }

    void setFaceSize(const std::string& name, const std::optional<std::string>& text)
    {
        // Shares the field with --front-longitude, so when both are given without --faces the
        // error names the later one.
        pictureOptionGiven = name;
        setParsed(
            name, text,
            [](const std::string& t) { return parseInteger(t, 1, ExportOptions::MAX_FACE_SIZE); },
            "a whole number from 1 to " + std::to_string(ExportOptions::MAX_FACE_SIZE),
            options.faceSize);
    }

    // Checks that need all arguments: the output file, its format and format-only options.
    void finish()
    {
        if (options.outputPath.empty()) {
            fail("no output file given");
            return;
        }
        // An explicit format beats the name: "-f glb ball.obj" writes GLB data into ball.obj.
        std::optional<ExportFormat> format =
            explicitFormat ? explicitFormat : formatFromExtension(options.outputPath);
        if (!format) {
            fail("cannot tell the format of '" + options.outputPath +
                 "': name it .obj or .glb, or give --format");
            return;
        }
        // Has to be stored before the checks below, which compare options.format and would
        // otherwise see its default.
        options.format = *format;
        // The checks form one chain, so at most one problem is reported, in this order.
        if (options.gridLines && options.format != ExportFormat::Obj) {
            fail("--lines applies to OBJ files only");
        } else if (options.primitivePerFace && options.format != ExportFormat::Glb) {
            fail("--per-face applies to GLB files only");
        } else if (options.unlit &&
                   (options.format != ExportFormat::Glb || options.facesPath.empty())) {
            fail("--unlit applies to textured GLB files only (with --faces)");
        } else if (!pictureOptionGiven.empty() && options.facesPath.empty()) {
            fail(pictureOptionGiven + " applies to a picture given with --faces");
        } else if (!options.facesPath.empty() && options.format == ExportFormat::Obj &&
                   objCompanions(options.outputPath).materialLibrary == options.outputPath) {
            // Happens with "-f obj --faces P planet.mtl": the material library of planet.mtl is
            // planet.mtl itself, so mesh and library would be written to the same file.
            fail("'" + options.outputPath +
                 "' would be replaced by its own material library: name it .obj");
        }
    }

    // Passes the message to the scanner, so that its own errors, such as a missing value, and
    // those of this class end up in one place for run to read.
    void fail(const std::string& message) { scan.fail(message); }

    ArgumentScanner scan;
    ExportOptions options;
    // Stays empty unless --format was given with a valid name.
    std::optional<ExportFormat> explicitFormat;
    std::string pictureOptionGiven; // the last of --front-longitude and --face-size given
};

} // namespace

// OUTPUT's name without its extension, fit to be named in an OBJ or MTL line: "mtllib" lists
// file names separated by spaces and "#" starts a comment, so readers would cut a name at
// either.
std::string companionStem(const std::filesystem::path& output)
{
    // Only the last extension goes, so "a.b.obj" gives "a.b". "my planet #2.obj" gives
    // "my_planet__2".
    std::string stem = output.stem().string();
    // isspace is undefined for negative values, and bytes of non-ASCII names can be negative as
    // char, hence the cast to unsigned char.
    for (char& c : stem)
        if (std::isspace((unsigned char)c) || c == '#')
            c = '_';
    return stem;
}

ObjCompanions objCompanions(const std::string& outputPath)
{
    const std::filesystem::path output(outputPath);
    // Only the file name is cleaned, the directory stays as given: "my maps/red moon.obj" leads to
    // "my maps/red_moon.mtl". The companions therefore always lie beside the output.
    const std::string stem = companionStem(output);
    ObjCompanions companions;
    companions.materialLibrary = (output.parent_path() / (stem + ".mtl")).string();
    // The textures are numbered as FACE_NAMES is, so both must keep the same face order and
    // FACE_NAMES needs a name for each texture.
    for (size_t face = 0; face < companions.textures.size(); ++face)
        companions.textures[face] =
            (output.parent_path() / (stem + "_" + FACE_NAMES[face] + ".png")).string();
    return companions;
}

ParsedOptions parseExportOptions(const std::vector<std::string>& args)
{
    // A Parser keeps what it has read, so each call makes a new one.
    return Parser(args).run();
}

std::string exportUsage(const std::string& programName)
{
    // The upper limits and the projection names come from the constants the parser checks against.
    // The defaults 40, 1 and 0 are written out as text, so they need changing here whenever
    // ExportOptions changes them. The first entry of PROJECTIONS is shown as the default
    // projection, so reordering that list changes this text.
    return "Usage: " + programName +
           " [options] OUTPUT\n"
           "\n"
           "Writes the cube-sphere mesh (six cube faces, each a grid pushed onto the sphere,\n"
           "equi-angular unless --projection says otherwise) to a Wavefront OBJ file or a\n"
           "binary glTF 2.0 file (.glb).\n"
           "The format follows the name of OUTPUT (.obj or .glb) unless --format is given.\n"
           "\n"
           "Options:\n"
           "  -s, --subdivision N  grid cells along each edge of a cube face, 1 to " +
           std::to_string(ExportOptions::MAX_SUBDIVISION) +
           " (default 40)\n"
           "  -r, --radius R       radius of the sphere, greater than 0 (default 1)\n"
           "      --smooth         shared grid points, normals pointing away from the centre\n"
           "                       (the default)\n"
           "      --flat           four vertices and one normal per grid cell\n"
           "      --projection NAME\n"
           "                       how each face's grid is pushed onto the sphere (default " +
           projectionName(PROJECTIONS[0]) + "):\n                       " + projectionNames() +
           "\n"
           "  -f, --format FORMAT  obj or glb, whatever the name of OUTPUT\n"
           "      --lines          OBJ: also write the edges of the grid cells as lines\n"
           "      --per-face       GLB: one primitive per cube face instead of one for all\n"
           "      --faces PATH     texture the mesh with six cube-map face images (BMP, PNG or\n"
           "                       JPEG), found as the viewer's --faces finds them: PATH is a\n"
           "                       directory or a file name prefix; or with the six faces\n"
           "                       made of PATH when it is one longitude-latitude picture\n"
           "                       (PNG, JPEG or BMP, twice as wide as high)\n"
           "      --front-longitude D\n"
           "                       the longitude a picture's +Z face shows, in degrees\n"
           "                       (default 0)\n"
           "      --face-size N    a picture's face edge, 1 to " +
           std::to_string(ExportOptions::MAX_FACE_SIZE) +
           " (default: its width / 4\n"
           "                       rounded down to a power of two, at most " +
           std::to_string(ExportOptions::MAX_FACE_SIZE) +
           ")\n"
           "      --unlit          GLB with --faces: ask readers to show the faces' colours\n"
           "                       without lighting (KHR_materials_unlit)\n"
           "  -h, --help           show this text and exit\n"
           "\n"
           "Both formats hold positions, normals, texture coordinates and triangles, counter-\n"
           "clockwise seen from outside. The faces follow in the order +X, -X, +Y, -Y, +Z, -Z;\n"
           "the OBJ file names them as groups pos_x ... neg_z, and puts each face's grid lines in\n"
           "a group of their own (pos_x_lines ...). Each face's texture coordinates span 0 to 1\n"
           "with the image's top row at the top of the face (OBJ: v = 1 at the top; glTF: v = 0\n"
           "at the top, as each format expects). GLB indices are 32-bit.\n"
           "\n"
           "With --faces each cube face gets a material of its own showing its face image, and\n"
           "the texture coordinates are those at which the viewer's cube-map lookup finds each\n"
           "vertex, under every projection, so the planet looks as the viewer shows it. A GLB\n"
           "then has one primitive per face and embeds the images as PNG. An OBJ file gets a "
           "material library beside\n"
           "it, named like OUTPUT with .mtl, and six PNG files named like OUTPUT with _pos_x.png\n"
           "... _neg_z.png, one \"usemtl\" per face group; spaces and '#' in their names become\n"
           "'_', since OBJ and MTL lines would cut a name there.\n"
           "\n"
           "The file is written beside OUTPUT under a temporary name and renamed when complete,\n"
           "so a failed export leaves any earlier OUTPUT untouched; with companion files, all of\n"
           "them are replaced or none. An existing OUTPUT must be a regular file or a link to\n"
           "one; it keeps its permissions. A killed export leaves OUTPUT as it was and its\n"
           "temporary file (OUTPUT.tmp-PID-N) beside it; the next export to OUTPUT removes it.\n"
           "Exit status: 0 on success, 1 when the faces cannot be read or a file cannot be\n"
           "written, 2 for bad arguments.\n";
}
