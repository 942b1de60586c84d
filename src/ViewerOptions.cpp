// Every value is checked whole, so that a typo is reported instead of silently giving another
// view.
#include "ViewerOptions.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "ArgumentScanner.h"
#include "FaceSource.h"
#include "FileExtension.h"
#include "NumberParse.h"

namespace {

// "text" split at the first `separator`; nothing when it does not occur.
std::optional<std::pair<std::string, std::string>> splitAt(const std::string& text, char separator)
{
    // Only the first separator splits: "800x600" gives "800" and "600", while "800x600x2" gives
    // "800" and "600x2". What the halves hold is left to the caller.
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return std::nullopt;
    // A separator in last place is no special case: at + 1 is then the length of the text, where
    // substr gives an empty string rather than throwing.
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

// The index of `word` in `words`, counted from `first`.
std::optional<int> choice(const std::string& word, const std::vector<std::string>& words, int first)
{
    // The match is exact, case included: "Fill" does not find "fill".
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end())
        return std::nullopt;
    // With first 1, "reflection" at position 1 of MODE_WORDS gives 2; with first 0, "points" at
    // position 2 of DRAW_WORDS gives 2.
    return first + int(found - words.begin());
}

// What the parser fills in; --frames is only valid with --screenshot.
struct ParseTarget
{
    ViewerOptions options;
    // Needed because options.frames is a plain number that starts at its default of 2, so
    // "--frames 2" would look the same as no --frames at all.
    bool framesGiven = false;
};

// Sets the option from `text` (empty for an option without a value); false when it is invalid.
using Setter = bool (*)(ParseTarget&, const std::string&);

// Keeps what is published about an option beside the code that sets it. The setter is a plain
// function pointer, so the lambdas in the table can capture nothing and reach the result only
// through their ParseTarget argument.
struct OptionEntry
{
    ViewerOptionDeclaration declared;
    Setter set;
};

// Stores the value if there is one and leaves the target as it was otherwise. The two types are
// separate because most targets are optionals of T, while frames is a plain int.
template <typename Target, typename T> bool setIf(Target& target, std::optional<T> value)
{
    if (value)
        target = *value;
    // Tells whether a value was present, not what it is: the false that --flat stores still counts
    // as success.
    return bool(value);
}

// Parses both halves before storing either, so a bad height cannot leave a new width behind.
// "1024x768" sets 1024 and 768; "1024" has no x and "0x768" has a width below 1, so both are
// refused.
bool setSize(ViewerOptions& options, const std::string& text)
{
    const auto parts = splitAt(text, 'x');
    if (!parts)
        return false;
    const std::optional<int> width = parseInteger(parts->first, 1, ViewerOptions::MAX_WINDOW_SIZE);
    const std::optional<int> height =
        parseInteger(parts->second, 1, ViewerOptions::MAX_WINDOW_SIZE);
    if (!width || !height)
        return false;
    options.windowWidth = width;
    options.windowHeight = height;
    return true;
}

// Like setSize, sets both angles or neither: "30,45" gives angleX 30 and angleY 45, and "30" alone
// is refused for want of a comma.
bool setAngles(ViewerOptions& options, const std::string& text)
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

// Worded to follow "needs" in the parser's message, as in "needs a whole number from 1 to 100000".
std::string wholeNumbers(int from, int to)
{
    return "a whole number from " + std::to_string(from) + " to " + std::to_string(to);
}

// "a, b or c"
std::string listed(const std::vector<std::string>& words)
{
    std::string text;
    for (size_t k = 0; k < words.size(); ++k) {
        // The last word is the one with k + 1 equal to the size. With three words, k = 1 adds a
        // comma and k = 2 adds "or", giving "fill, wire or points"; a single word stands alone.
        if (k > 0)
            text += k + 1 < words.size() ? ", " : " or ";
        text += words[k];
    }
    return text;
}

// Taken from PROJECTIONS, so the help, the error message and the choices name the same mappings in
// the same order.
std::vector<std::string> projectionNames()
{
    std::vector<std::string> names;
    for (const Projection projection : PROJECTIONS)
        names.push_back(projectionName(projection));
    return names;
}

// The position is the meaning: cubemapMode is the position plus 1, and choiceWord gets the
// position back by taking 1 off. Reordering these words changes what each one selects.
const std::vector<std::string> MODE_WORDS = {"object", "reflection", "refraction"};
// Here the position itself is drawMode, which the viewer uses as an index into its polygon modes,
// so the order must stay fill, wire, points.
const std::vector<std::string> DRAW_WORDS = {"fill", "wire", "points"};

// The options in the order of --help. Each line: name, value name, help, what a bad value
// needs, the choices, on the page, the panel's label, then how its value is set.
const std::vector<OptionEntry>& optionEntries()
{
    // Built on the first call and kept until the program ends, so the pointers findOption hands
    // out stay valid. The inner braces follow the field order of ViewerOptionDeclaration; a field
    // added there in the middle shifts every entry.
    static const std::vector<OptionEntry> entries = {
        {{"--faces",
          "PATH",
          "the six cube-map faces: a folder holding one set named\n"
          "earth_cubemap0..5, posx negx posy negy posz negz or\n"
          "px nx py ny pz nz, or a prefix P for P0 to P5; each face\n"
          ".bmp, .png or .jpg, in the order +X -X +Y -Y +Z -Z.\n"
          "Or one longitude-latitude picture (PNG, JPEG or BMP,\n"
          "twice as wide as high), made into six faces on load",
          "a folder, a face-file prefix or a picture",
          {},
          true,
          "Picture"},
         [](ParseTarget& t, const std::string& text) {
             // Only an empty path is refused here. Whether it names a picture, a folder or a
             // prefix is found out when the faces are loaded.
             return setIf(t.options.faces, text.empty() ? std::nullopt : std::optional(text));
         }},
        {{"--front-longitude",
          "D",
          "the longitude a picture's faces show on the side facing\n"
          "the viewer at the start, in degrees (default 0)",
          "a number of degrees",
          {},
          true,
          "Front longitude"},
         [](ParseTarget& t, const std::string& text) {
             // Any finite number of degrees is kept as given, without reducing it to one turn.
             return setIf(t.options.frontLongitude, parseFiniteDouble(text));
         }},
        {{"--face-size",
          "N",
          "a picture's face edge, 1 to " + std::to_string(facesource::MAX_FACE_SIZE) +
              " (default: its width / 4\n"
              "rounded down to a power of two, at most the largest\n"
              "cube map the GL driver takes)",
          wholeNumbers(1, facesource::MAX_FACE_SIZE),
          {},
          true,
          ""},
         [](ParseTarget& t, const std::string& text) {
             // The range starts at 1, so nobody can type the 0 that the viewer puts in the picture
             // settings when this option is absent.
             return setIf(t.options.faceSize, parseInteger(text, 1, facesource::MAX_FACE_SIZE));
         }},
        {{"--subdivision",
          "N",
          "grid cells along each cube-face edge, 0 to " +
              std::to_string(ViewerOptions::MAX_SUBDIVISION) +
              " (default 40;\n"
              "0 draws as 1)",
          wholeNumbers(0, ViewerOptions::MAX_SUBDIVISION),
          {},
          true,
          "Subdivision"},
         [](ParseTarget& t, const std::string& text) {
             return setIf(t.options.subdivision,
                          parseInteger(text, 0, ViewerOptions::MAX_SUBDIVISION));
         }},
        {{"--flat",
          "",
          "one normal per grid cell instead of smooth shading",
          "",
          {},
          true,
          "Flat shading"},
         [](ParseTarget& t, const std::string&) {
             // Stores the opposite of the option's name, as the viewer keeps smooth rather than
             // flat; panelStateJson turns it round again.
             return setIf(t.options.smooth, std::optional(false));
         }},
        {{"--radius",
          "R",
          "radius of the sphere, greater than 0 (default 1)",
          "a number greater than 0",
          {},
          true,
          ""},
         [](ParseTarget& t, const std::string& text) {
             const std::optional<float> radius = parseFiniteFloat(text);
             // Presence is tested before the value, since an empty optional must not be
             // dereferenced. A radius of 0 becomes no value and so gets the same message as text
             // that is not a number.
             return setIf(t.options.radius, radius && *radius > 0 ? radius : std::nullopt);
         }},
        {{"--mode", "MODE", "cube-map lookup: " + listed(MODE_WORDS) + "\n(default object)",
          listed(MODE_WORDS), MODE_WORDS, true, "Cube-map mode"},
         [](ParseTarget& t, const std::string& text) {
             return setIf(t.options.cubemapMode, choice(text, MODE_WORDS, 1));
         }},
        {{"--draw", "STYLE", listed(DRAW_WORDS) + " (default fill)", listed(DRAW_WORDS), DRAW_WORDS,
          true, "Draw style"},
         [](ParseTarget& t, const std::string& text) {
             return setIf(t.options.drawMode, choice(text, DRAW_WORDS, 0));
         }},
        {{"--size",
          "WxH",
          "window size (default 800x800)",
          "WIDTHxHEIGHT, each from 1 to " + std::to_string(ViewerOptions::MAX_WINDOW_SIZE),
          {},
          false,
          ""},
         [](ParseTarget& t, const std::string& text) { return setSize(t.options, text); }},
        {{"--distance",
          "D",
          "camera distance from the centre (default 3)",
          "a number",
          {},
          true,
          ""},
         [](ParseTarget& t, const std::string& text) {
             return setIf(t.options.distance, parseFiniteFloat(text));
         }},
        {{"--angles",
          "X,Y",
          "camera angles about the X and Y axes in degrees (default 0,0)",
          "two numbers X,Y",
          {},
          true,
          ""},
         [](ParseTarget& t, const std::string& text) { return setAngles(t.options, text); }},
        {{"--projection", "NAME",
          "cube-to-sphere mapping (default equiangular):\n" + listed(projectionNames()),
          listed(projectionNames()), projectionNames(), true, "Mapping"},
         [](ParseTarget& t, const std::string& text) {
             return setIf(t.options.projection, parseProjection(text));
         }},
        {{"--area-view", "", "start in the area view, as after A", "", {}, true, "Area view"},
         [](ParseTarget& t, const std::string&) { return t.options.areaView = true; }},
        {{"--comparison",
          "",
          "start in the comparison of the mappings, as after C",
          "",
          {},
          true,
          "Comparison"},
         [](ParseTarget& t, const std::string&) { return t.options.comparison = true; }},
        {{"--screenshot",
          "FILE.png",
          "draw, save the window's picture to FILE.png and exit,\n"
          "without showing the window",
          "a file name ending in .png",
          {},
          false,
          ""},
         [](ParseTarget& t, const std::string& text) {
             // Only the ending is checked at this point; a file that cannot be written shows up
             // after the frames are drawn.
             return setIf(t.options.screenshot,
                          hasExtension(text, ".png") ? std::optional(text) : std::nullopt);
         }},
        {{"--frames",
          "N",
          "frames drawn before the screenshot, 1 to " + std::to_string(ViewerOptions::MAX_FRAMES) +
              " (default " + std::to_string(ViewerOptions::DEFAULT_SCREENSHOT_FRAMES) + ")",
          wholeNumbers(1, ViewerOptions::MAX_FRAMES),
          {},
          false,
          ""},
         [](ParseTarget& t, const std::string& text) {
             // Set before the number is checked, so it records that the option was used whether or
             // not its value is valid.
             t.framesGiven = true;
             return setIf(t.options.frames, parseInteger(text, 1, ViewerOptions::MAX_FRAMES));
         }},
        {{"--help", "", "show this text and exit", "", {}, false, ""},
         [](ParseTarget& t, const std::string&) { return t.options.help = true; }},
    };
    return entries;
}

// Returns a pointer into the static table, or null for an unknown name. Names must match in full,
// so an abbreviation such as "--sub" is unknown.
const OptionEntry* findOption(const std::string& name)
{
    // The one short form is mapped to its long name here, so the table needs a single entry for
    // help.
    const std::string longName = name == "-h" ? "--help" : name;
    for (const OptionEntry& entry : optionEntries())
        if (entry.declared.name == longName)
            return &entry;
    return nullptr;
}

// Takes one argument list from start to end: the scanner hands out the arguments and holds the
// error, and the target collects the values. A parser serves a single run, as the scanner is used
// up by it.
class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args) : scan(args) {}

    ParsedViewerOptions run()
    {
        while (!scan.done())
            handle(scan.next());
        // Checked after the loop, so --frames and --screenshot may come in either order.
        if (target.framesGiven && !target.options.screenshot)
            fail("option '--frames' needs --screenshot");
        // Help wins over errors: "--frames 3 --help" has just failed for lack of --screenshot, yet
        // the result carries an empty error. Fresh options are returned so that no other setting
        // comes along with help.
        if (target.options.help) {
            ViewerOptions helpOnly;
            helpOnly.help = true;
            return {helpOnly, ""};
        }
        // With an error, the options may still hold values set by other arguments, so callers must
        // look at the error first.
        return {target.options, scan.error()};
    }

private:
    void handle(const ArgumentScanner::Argument& arg)
    {
        const std::string& name = arg.name;
        const OptionEntry* option = findOption(name);
        if (!option) {
            // A lone "-" counts as an unexpected argument, as does a word without a dash; "--foo"
            // is an unknown option. The size test comes first, so an empty name is never indexed.
            fail(name.size() > 1 && name[0] == '-' ? "unknown option '" + name + "'"
                                                   : "unexpected argument '" + name + "'");
        } else if (option->declared.valueName.empty()) {
            // "--flat=1" is refused, but "--help=x" still shows the help. The declared name is
            // compared rather than the typed one, so -h is covered too. The setter's result can be
            // ignored because the setters of options without a value all return true.
            if (arg.inlineValue && option->declared.name != "--help")
                fail("option '" + name + "' takes no value");
            else
                option->set(target, "");
        } else {
            withValue(arg, *option);
        }
    }

    void withValue(const ArgumentScanner::Argument& arg, const OptionEntry& option)
    {
        const std::optional<std::string> text = scan.value(arg);
        // Nothing is set or reported here when the scanner has no text to give. For "--size 800"
        // the setter finds no x and the message reads "option '--size' needs WIDTHxHEIGHT, each
        // from 1 to 16384, not '800'".
        if (text && !option.set(target, *text))
            fail("option '" + arg.name + "' needs " + option.declared.expected + ", not '" + *text +
                 "'");
    }

    // The parser's messages go into the scanner, so run has one place to read the error from.
    void fail(const std::string& message) { scan.fail(message); }

    ArgumentScanner scan;
    ParseTarget target;
};

// "  --subdivision N       grid cells ...", the help's later lines under its first.
std::string usageLines(const ViewerOptionDeclaration& declared)
{
    constexpr size_t NAME_WIDTH = 22;
    std::string label = declared.name == "--help" ? "-h, --help" : declared.name;
    if (!declared.valueName.empty())
        label += " " + declared.valueName;
    // The label is padded to 22 characters: "--subdivision N" has 15 and gets 7 spaces. Capping
    // the length at 21 leaves at least one space after a long label and keeps the unsigned
    // subtraction from wrapping round.
    std::string text =
        "  " + label + std::string(NAME_WIDTH - std::min(label.size(), NAME_WIDTH - 1), ' ');
    // Each newline in the help is followed by 24 spaces, the two of the indent plus the name
    // column, so that later lines start below the first.
    for (const char c : declared.help)
        text += c == '\n' ? "\n" + std::string(NAME_WIDTH + 2, ' ') : std::string(1, c);
    return text + "\n";
}

// `text` as a JSON string.
std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Quotes and backslashes are escaped, and newlines, which may not stand bare in a JSON
        // string, become spaces. Everything else is copied unchanged, so the text must hold no
        // other control characters.
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if (c == '\n')
            quoted += ' ';
        else
            quoted += c;
    }
    return quoted + "\"";
}

} // namespace

ParsedViewerOptions parseViewerOptions(const std::vector<std::string>& args)
{
    // Each call starts with an empty target, so nothing carries over from an earlier one. The
    // page's panel relies on this when it passes a single changed option.
    return Parser(args).run();
}

const std::vector<ViewerOptionDeclaration>& viewerOptionTable()
{
    // Copies the declarations without their setters, once, in table order. The returned reference
    // stays valid until the program ends.
    static const std::vector<ViewerOptionDeclaration> specs = [] {
        std::vector<ViewerOptionDeclaration> list;
        for (const OptionEntry& entry : optionEntries())
            list.push_back(entry.declared);
        return list;
    }();
    return specs;
}

std::string viewerOptionTableJson()
{
    std::string json = "[";
    for (const ViewerOptionDeclaration& declared : viewerOptionTable()) {
        std::string choices;
        for (const std::string& word : declared.choices)
            choices += (choices.empty() ? "" : ",") + jsonString(word);
        // Anything beyond the opening bracket means an entry precedes this one and a comma is due.
        // The std::string is needed because two plain literals cannot be joined with +.
        json += std::string(json.size() > 1 ? "," : "") + "{\"name\":" + jsonString(declared.name) +
                ",\"value\":" + jsonString(declared.valueName) +
                ",\"help\":" + jsonString(declared.help) + ",\"choices\":[" + choices +
                "],\"page\":" + (declared.onPage ? "true" : "false") +
                ",\"label\":" + jsonString(declared.panelLabel) + "}";
    }
    return json + "]";
}

// The stream's default format drops trailing zeros, so 90.0 reads "90" and 12.5 reads "12.5". It
// keeps six significant digits: 123.4567 reads "123.457".
static std::string numberText(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The word the table's option `name` takes for the choice `index`.
static std::string choiceWord(const std::string& name, int index)
{
    // The index counts from 0, and at() throws when it is out of range. The name must be in the
    // table, as the result of findOption is used without a null test.
    return findOption(name)->declared.choices.at(size_t(index));
}

std::string panelStateJson(const ViewerOptions& state)
{
    std::vector<std::string> fields;
    // Quotes the name only; the value must already be JSON, which is why words and numbers go
    // through jsonString first and flags do not.
    const auto add = [&fields](const std::string& name, const std::string& json) {
        fields.push_back(jsonString(name) + ":" + json);
    };
    const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    if (state.subdivision)
        add("--subdivision", jsonString(std::to_string(*state.subdivision)));
    if (state.frontLongitude)
        add("--front-longitude", jsonString(numberText(*state.frontLongitude)));
    // Smooth shading on is reported as "--flat":false, the reverse of the stored value.
    if (state.smooth)
        add("--flat", flag(!*state.smooth));
    // cubemapMode counts from 1 and the choices from 0: mode 2 looks up index 1, "reflection".
    if (state.cubemapMode)
        add("--mode", jsonString(choiceWord("--mode", *state.cubemapMode - 1)));
    if (state.drawMode)
        add("--draw", jsonString(choiceWord("--draw", *state.drawMode)));
    if (state.projection)
        add("--projection", jsonString(projectionName(*state.projection)));
    // These two are plain flags with no unset state, so they are written every time.
    add("--area-view", flag(state.areaView));
    add("--comparison", flag(state.comparison));
    std::string json = "{";
    for (const std::string& field : fields)
        json += (json.size() > 1 ? "," : "") + field;
    return json + "}";
}

std::string viewerUsage(const std::string& programName)
{
    std::string options;
    // The option list follows the table, but the text about keys and exit statuses below is
    // written by hand and has to be changed together with keyCallback and main.
    for (const ViewerOptionDeclaration& declared : viewerOptionTable())
        options += usageLines(declared);
    return "Usage: " + programName +
           " [options]\n"
           "\n"
           "Shows a cube-sphere coloured from a cube map. Without options it reads the faces\n"
           "earth_cubemap0.bmp to earth_cubemap5.bmp from the working directory.\n"
           "Each option sets the start value of what the keys and the mouse change.\n"
           "\n"
           "Options:\n" +
           options +
           "\n"
           "Keys: Space subdivision, S smooth/flat, D fill/wire/points, M cube-map mode,\n"
           "P next mapping, A area view, C comparison of the mappings, Escape quit.\n"
           "Left drag turns the sphere, right drag zooms. Dropping a picture, a folder or\n"
           "the six files of a face set onto the window loads it as --faces.\n"
           "Exit status: 0 on success, 1 when the window or the screenshot cannot be made,\n"
           "2 for bad arguments.\n";
}
