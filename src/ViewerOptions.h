// The viewer's command-line options: the initial values of what the keys and the mouse change,
// the cube-map faces to load (or the picture to make them of), and a one-shot screenshot. Parsing
// is a pure function over a list of strings, so that any front end (the command line, a web page's
// query string) can use it.
//
// Usage:
//     const ParsedViewerOptions parsed = parseViewerOptions({argv + 1, argv + argc});
//     if (!parsed.error.empty()) ... print it with "Try --help", exit 2 ...
//     if (parsed.options.help) ... print viewerUsage(argv[0]), exit 0 ...
//     if (parsed.options.subdivision) ... use *parsed.options.subdivision ...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Projection.h"

struct ViewerOptions
{
    static constexpr int MAX_SUBDIVISION = 1000;
    static constexpr int MAX_WINDOW_SIZE = 16384;
    static constexpr int MAX_FRAMES = 100000;
    static constexpr int DEFAULT_SCREENSHOT_FRAMES = 2;

    // Each is unset unless given, so that the viewer keeps its own start values.
    std::optional<std::string> faces;       // a folder, a face-file prefix or one picture
    std::optional<double> frontLongitude;   // degrees shown on +Z by a picture's faces
    std::optional<int> faceSize;            // a picture's face edge, 1 to facesource::MAX_FACE_SIZE
    std::optional<int> subdivision;         // 0 to MAX_SUBDIVISION
    std::optional<bool> smooth;             // false with --flat
    std::optional<float> radius;            // greater than 0
    std::optional<int> cubemapMode;         // 1 object, 2 reflection, 3 refraction
    std::optional<int> drawMode;            // 0 fill, 1 wire, 2 points
    std::optional<int> windowWidth;         // with windowHeight, 1 to MAX_WINDOW_SIZE
    std::optional<int> windowHeight;        //
    std::optional<float> distance;          // camera distance; any finite number
    std::optional<float> angleX;            // camera angles in degrees; any finite numbers
    std::optional<float> angleY;            //
    std::optional<Projection> projection;   // the cube-to-sphere mapping
    std::optional<std::string> screenshot;  // a .png file to write, then exit
    bool areaView = false;                  // start in the area view (key A)
    bool comparison = false;                // start in the comparison view (key C)
    int frames = DEFAULT_SCREENSHOT_FRAMES; // frames drawn before the screenshot
    bool help = false;                      // --help was asked for; nothing else is set
};

struct ParsedViewerOptions
{
    ViewerOptions options;
    std::string error; // one line; empty when the arguments are valid
};

// One of the viewer's options, declared once in the table below: the command-line parser,
// --help, the page's query string and the page's panel all read it.
struct ViewerOptionDeclaration
{
    std::string name;                 // "--subdivision"
    std::string valueName;            // "N" in --help; empty for an option that takes no value
    std::string help;                 // its --help text, with a newline between lines
    std::string expected;             // what a bad value is told it needs; empty without value
    std::vector<std::string> choices; // the words it takes, when it takes one of a few
    bool onPage = false;              // the page takes it from its query string
    std::string panelLabel;           // its label on the page's panel; empty when not there
};

// Every option, in the order of --help; "--help" itself last.
const std::vector<ViewerOptionDeclaration>& viewerOptionTable();

// The table as a JSON array of {name, value, help, choices, page, label}, for the page.
std::string viewerOptionTableJson();

// The values of the panel's options in `state`, as the page's controls show them:
// {"--subdivision":"12","--flat":false,"--mode":"reflection",...}. Unset fields are left out.
std::string panelStateJson(const ViewerOptions& state);

// Parses the arguments after the program name. Options with a value take "--name value" or
// "--name=value".
ParsedViewerOptions parseViewerOptions(const std::vector<std::string>& args);

std::string viewerUsage(const std::string& programName);
