// Every value is checked whole, so that a typo is reported instead of silently giving another
// view.
#include "ViewerOptions.h"

#include <algorithm>
#include <utility>

#include "ArgumentScanner.h"
#include "FaceSource.h"
#include "FileExtension.h"
#include "NumberParse.h"

namespace {

// "text" split at the first `separator`; nothing when it does not occur.
std::optional<std::pair<std::string, std::string>> splitAt(const std::string& text, char separator)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return std::nullopt;
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

// The index of `word` in `words`, counted from `first`.
std::optional<int> choice(const std::string& word, const std::vector<std::string>& words, int first)
{
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end())
        return std::nullopt;
    return first + int(found - words.begin());
}

// "equiangular, cube, ... or equal-area", from the one list of names.
std::string projectionChoices()
{
    std::string text;
    for (int k = 0; k < PROJECTION_COUNT; ++k) {
        if (k > 0)
            text += k + 1 < PROJECTION_COUNT ? ", " : " or ";
        text += projectionName(PROJECTIONS[k]);
    }
    return text;
}

class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args) : scan(args) {}

    ParsedViewerOptions run()
    {
        while (!scan.done())
            handle(scan.next());
        if (framesGiven && !options.screenshot)
            fail("option '--frames' needs --screenshot");
        if (options.help) {
            ViewerOptions helpOnly;
            helpOnly.help = true;
            return {helpOnly, ""};
        }
        return {options, scan.error()};
    }

private:
    void handle(const ArgumentScanner::Argument& arg)
    {
        const std::string& name = arg.name;
        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--flat" || name == "--area-view" || name == "--comparison") {
            if (arg.inlineValue)
                fail("option '" + name + "' takes no value");
            setFlag(name);
        } else if (isValueOption(name)) {
            withValue(arg);
        } else if (name.size() > 1 && name[0] == '-') {
            fail("unknown option '" + name + "'");
        } else {
            fail("unexpected argument '" + name + "'");
        }
    }

    void setFlag(const std::string& name)
    {
        if (name == "--flat")
            options.smooth = false;
        else if (name == "--area-view")
            options.areaView = true;
        else
            options.comparison = true;
    }

    static bool isValueOption(const std::string& name)
    {
        static const std::vector<std::string> names = {"--faces",      "--front-longitude",
                                                       "--face-size",  "--subdivision",
                                                       "--radius",     "--mode",
                                                       "--draw",       "--size",
                                                       "--distance",   "--angles",
                                                       "--screenshot", "--frames",
                                                       "--projection"};
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void withValue(const ArgumentScanner::Argument& option)
    {
        const std::optional<std::string> text = scan.value(option);
        if (text && !setValue(option.name, *text))
            fail("option '" + option.name + "' needs " + expected(option.name) + ", not '" + *text +
                 "'");
    }

    // False when `text` is not a valid value of option `name`.
    bool setValue(const std::string& name, const std::string& text)
    {
        if (name == "--faces")
            return setIf(options.faces, text.empty() ? std::nullopt : std::optional(text));
        if (name == "--front-longitude")
            return setIf(options.frontLongitude, parseFiniteDouble(text));
        if (name == "--face-size")
            return setIf(options.faceSize, parseInteger(text, 1, facesource::MAX_FACE_SIZE));
        if (name == "--subdivision")
            return setIf(options.subdivision,
                         parseInteger(text, 0, ViewerOptions::MAX_SUBDIVISION));
        if (name == "--radius") {
            const std::optional<float> radius = parseFiniteFloat(text);
            return setIf(options.radius, radius && *radius > 0 ? radius : std::nullopt);
        }
        if (name == "--mode")
            return setIf(options.cubemapMode,
                         choice(text, {"object", "reflection", "refraction"}, 1));
        if (name == "--draw")
            return setIf(options.drawMode, choice(text, {"fill", "wire", "points"}, 0));
        if (name == "--size")
            return setSize(text);
        if (name == "--distance")
            return setIf(options.distance, parseFiniteFloat(text));
        if (name == "--angles")
            return setAngles(text);
        if (name == "--projection")
            return setIf(options.projection, parseProjection(text));
        if (name == "--screenshot")
            return setIf(options.screenshot,
                         hasExtension(text, ".png") ? std::optional(text) : std::nullopt);
        framesGiven = true;
        return setIf(options.frames, parseInteger(text, 1, ViewerOptions::MAX_FRAMES));
    }

    template <typename T, typename Target> static bool setIf(Target& target, std::optional<T> value)
    {
        if (value)
            target = *value;
        return bool(value);
    }

    bool setSize(const std::string& text)
    {
        const auto parts = splitAt(text, 'x');
        if (!parts)
            return false;
        const std::optional<int> width =
            parseInteger(parts->first, 1, ViewerOptions::MAX_WINDOW_SIZE);
        const std::optional<int> height =
            parseInteger(parts->second, 1, ViewerOptions::MAX_WINDOW_SIZE);
        if (!width || !height)
            return false;
        options.windowWidth = width;
        options.windowHeight = height;
        return true;
    }

    bool setAngles(const std::string& text)
    {
        const auto parts = splitAt(text, ',');
        if (!parts)
            return false;
        const std::optional<float> x = parseFiniteFloat(parts->first);
        const std::optional<float> y = parseFiniteFloat(parts->second);
        if (!x || !y)
            return false;
        options.angleX = x;
        options.angleY = y;
        return true;
    }

    static std::string expected(const std::string& name)
    {
        if (name == "--faces")
            return "a folder, a face-file prefix or a picture";
        if (name == "--front-longitude")
            return "a number of degrees";
        if (name == "--face-size")
            return "a whole number from 1 to " + std::to_string(facesource::MAX_FACE_SIZE);
        if (name == "--subdivision")
            return "a whole number from 0 to " + std::to_string(ViewerOptions::MAX_SUBDIVISION);
        if (name == "--radius")
            return "a number greater than 0";
        if (name == "--mode")
            return "object, reflection or refraction";
        if (name == "--draw")
            return "fill, wire or points";
        if (name == "--size")
            return "WIDTHxHEIGHT, each from 1 to " + std::to_string(ViewerOptions::MAX_WINDOW_SIZE);
        if (name == "--distance")
            return "a number";
        if (name == "--angles")
            return "two numbers X,Y";
        if (name == "--projection")
            return projectionChoices();
        if (name == "--screenshot")
            return "a file name ending in .png";
        return "a whole number from 1 to " + std::to_string(ViewerOptions::MAX_FRAMES);
    }

    void fail(const std::string& message) { scan.fail(message); }

    ArgumentScanner scan;
    ViewerOptions options;
    bool framesGiven = false;
};

} // namespace

ParsedViewerOptions parseViewerOptions(const std::vector<std::string>& args)
{
    return Parser(args).run();
}

std::string viewerUsage(const std::string& programName)
{
    return "Usage: " + programName +
           " [options]\n"
           "\n"
           "Shows a cube-sphere coloured from a cube map. Without options it reads the faces\n"
           "earth_cubemap0.bmp to earth_cubemap5.bmp from the working directory.\n"
           "Each option sets the start value of what the keys and the mouse change.\n"
           "\n"
           "Options:\n"
           "  --faces PATH          the six cube-map faces: a folder holding one set named\n"
           "                        earth_cubemap0..5, posx negx posy negy posz negz or\n"
           "                        px nx py ny pz nz, or a prefix P for P0 to P5; each face\n"
           "                        .bmp, .png or .jpg, in the order +X -X +Y -Y +Z -Z.\n"
           "                        Or one longitude-latitude picture (PNG, JPEG or BMP,\n"
           "                        twice as wide as high), made into six faces on load\n"
           "  --front-longitude D   the longitude a picture's faces show on the side facing\n"
           "                        the viewer at the start, in degrees (default 0)\n"
           "  --face-size N         a picture's face edge, 1 to " +
           std::to_string(facesource::MAX_FACE_SIZE) +
           " (default: its width / 4\n"
           "                        rounded down to a power of two, at most the largest\n"
           "                        cube map the GL driver takes)\n"
           "  --subdivision N       grid cells along each cube-face edge, 0 to " +
           std::to_string(ViewerOptions::MAX_SUBDIVISION) +
           " (default 40;\n"
           "                        0 draws as 1)\n"
           "  --flat                one normal per grid cell instead of smooth shading\n"
           "  --radius R            radius of the sphere, greater than 0 (default 1)\n"
           "  --mode MODE           cube-map lookup: object, reflection or refraction\n"
           "                        (default object)\n"
           "  --draw STYLE          fill, wire or points (default fill)\n"
           "  --size WxH            window size (default 800x800)\n"
           "  --distance D          camera distance from the centre (default 3)\n"
           "  --angles X,Y          camera angles about the X and Y axes in degrees (default 0,0)\n"
           "  --projection NAME     cube-to-sphere mapping (default equiangular):\n"
           "                        " +
           projectionChoices() +
           "\n"
           "  --area-view           start in the area view, as after A\n"
           "  --comparison          start in the comparison of the mappings, as after C\n"
           "  --screenshot FILE.png draw, save the window's picture to FILE.png and exit,\n"
           "                        without showing the window\n"
           "  --frames N            frames drawn before the screenshot, 1 to " +
           std::to_string(ViewerOptions::MAX_FRAMES) + " (default " +
           std::to_string(ViewerOptions::DEFAULT_SCREENSHOT_FRAMES) +
           ")\n"
           "  -h, --help            show this text and exit\n"
           "\n"
           "Keys: Space subdivision, S smooth/flat, D fill/wire/points, M cube-map mode,\n"
           "P next mapping, A area view, C comparison of the mappings, Escape quit.\n"
           "Left drag turns the sphere, right drag zooms. Dropping a picture, a folder or\n"
           "the six files of a face set onto the window loads it as --faces.\n"
           "Exit status: 0 on success, 1 when the window or the screenshot cannot be made,\n"
           "2 for bad arguments.\n";
}
