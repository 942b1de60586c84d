// The viewer's option parser on the CPU: every option with good values, and the one-line
// error for each kind of bad argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewerOptions.h"

namespace {

using Args = std::vector<std::string>;

TEST(ViewerOptionParser, NoArgumentsSetNothing)
{
    // An empty error string is how the parser reports success, so the tests look at it before they
    // trust the options.
    const ParsedViewerOptions parsed = parseViewerOptions({});
    EXPECT_EQ(parsed.error, "");
    const ViewerOptions& o = parsed.options;
    // frames stays out of this chain because it starts at 2 instead of unset; every field named
    // here must read as false when its option was not given.
    EXPECT_FALSE(o.faces || o.subdivision || o.smooth || o.radius || o.cubemapMode || o.drawMode ||
                 o.windowWidth || o.windowHeight || o.distance || o.angleX || o.angleY ||
                 o.projection || o.screenshot || o.help || o.areaView || o.comparison);
    EXPECT_EQ(o.frames, 2);
}

TEST(ViewerOptionParser, EveryOptionTakesItsValue)
{
    // The list mixes both spellings, a value as the next argument and --draw=wire in one. -4
    // starts with a dash like an option, yet after --distance it has to be taken as the value.
    // out.PNG shows that the .png ending is matched without regard to case.
    const ParsedViewerOptions parsed = parseViewerOptions(
        {"--faces",  "maps/sky",   "--subdivision", "0",       "--flat",   "--radius",   "2.5",
         "--mode",   "refraction", "--draw=wire",   "--size",  "640x480",  "--distance", "-4",
         "--angles", "30,-45.5",   "--screenshot",  "out.PNG", "--frames", "7"});
    ASSERT_EQ(parsed.error, "");
    const ViewerOptions& o = parsed.options;
    EXPECT_EQ(o.faces, "maps/sky");
    // 0 is the lowest value of the 0 to 1000 range, so the parser must accept it and pass it on
    // unchanged.
    EXPECT_EQ(o.subdivision, 0);
    // --flat is stored inverted: giving it sets smooth to false.
    EXPECT_EQ(o.smooth, false);
    // The number values in this test, such as 2.5 and -45.5, are exact in binary, so plain
    // equality holds for them.
    EXPECT_EQ(o.radius, 2.5f);
    // The two word lists count from different bases. refraction is the third of object,
    // reflection, refraction and counts from 1, giving 3; wire is the second of fill, wire, points
    // and counts from 0, giving 1.
    EXPECT_EQ(o.cubemapMode, 3);
    EXPECT_EQ(o.drawMode, 1);
    EXPECT_EQ(o.windowWidth, 640);
    EXPECT_EQ(o.windowHeight, 480);
    EXPECT_EQ(o.distance, -4.0f);
    EXPECT_EQ(o.angleX, 30.0f);
    EXPECT_EQ(o.angleY, -45.5f);
    EXPECT_EQ(o.screenshot, "out.PNG");
    // The value is accepted because --screenshot is on the same command line; --frames without it
    // is an error.
    EXPECT_EQ(o.frames, 7);
    EXPECT_FALSE(o.help);
}

TEST(ViewerOptionParser, ChoicesMapToTheViewersModes)
{
    const struct
    {
        Args args;
        int cubemapMode, drawMode;
    } cases[] = {
        {{"--mode", "object", "--draw", "fill"}, 1, 0},
        {{"--mode", "reflection", "--draw", "points"}, 2, 2},
        {{"--mode=refraction", "--draw=wire"}, 3, 1},
        // the last of a repeated option counts
        {{"--mode", "object", "--mode", "reflection", "--draw", "points", "--draw", "fill"}, 2, 0},
    };
    for (const auto& c : cases) {
        const ParsedViewerOptions parsed = parseViewerOptions(c.args);
        // ASSERT ends the test at the first row that fails to parse, since its modes would mean
        // nothing. The label is args[1], so each row needs at least two arguments.
        ASSERT_EQ(parsed.error, "") << c.args[1];
        EXPECT_EQ(parsed.options.cubemapMode, c.cubemapMode) << c.args[1];
        EXPECT_EQ(parsed.options.drawMode, c.drawMode) << c.args[1];
    }
}

TEST(ViewerOptionParser, ProjectionTakesEachMappingsExactNameAndTheViewsTheirFlags)
{
    // A round trip: the word from projectionName must parse back to the same enumerator in both
    // spellings. A projection added to PROJECTIONS is covered here by itself, but the error texts
    // below spell the names out and need the new one by hand.
    for (Projection projection : PROJECTIONS) {
        const std::string name = projectionName(projection);
        EXPECT_EQ(parseViewerOptions({"--projection", name}).options.projection, projection);
        EXPECT_EQ(parseViewerOptions({"--projection=" + name}).options.projection, projection);
    }
    // Neither flag takes a value, so the second must not be swallowed as the value of the first,
    // and neither may set projection as a side effect.
    const ParsedViewerOptions parsed = parseViewerOptions({"--comparison", "--area-view"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.areaView);
    EXPECT_TRUE(parsed.options.comparison);
    EXPECT_FALSE(parsed.options.projection);
}

TEST(ViewerOptionParser, RangesAreInclusive)
{
    EXPECT_EQ(parseViewerOptions({"--subdivision", "1000"}).options.subdivision, 1000);
    // One argument reaches both ends of the size range, 1 as the width and 16384 as the height; 0
    // and 16385 are refused in the test of bad arguments.
    EXPECT_EQ(parseViewerOptions({"--size", "1x16384"}).options.windowHeight, 16384);
    EXPECT_EQ(parseViewerOptions({"--size", "1x16384"}).options.windowWidth, 1);
    // The lower bound of --frames can only be reached together with --screenshot.
    EXPECT_EQ(parseViewerOptions({"--screenshot", "a.png", "--frames", "1"}).options.frames, 1);
    EXPECT_EQ(parseViewerOptions({"--radius", "1e-3"}).options.radius, 0.001f);
}

TEST(ViewerOptionParser, BadArgumentsGiveOneLineNamingTheProblem)
{
    // Each row is compared with the whole message, so a change of wording has to be made here too.
    // In 0x800 the 0 is a width below 1, not the start of a hexadecimal number. --frames 0 comes
    // with --screenshot so that its range is what gets reported, while --frames 3 has a good value
    // and fails only because --screenshot is absent.
    const struct
    {
        Args args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"faces"}, "unexpected argument 'faces'"},
        {{"--subdivision"}, "option '--subdivision' needs a value"},
        {{"--subdivision", "x"},
         "option '--subdivision' needs a whole number from 0 to 1000, not 'x'"},
        {{"--subdivision", "1001"},
         "option '--subdivision' needs a whole number from 0 to 1000, not '1001'"},
        {{"--subdivision", "-1"},
         "option '--subdivision' needs a whole number from 0 to 1000, not '-1'"},
        {{"--subdivision", "8x"},
         "option '--subdivision' needs a whole number from 0 to 1000, not '8x'"},
        {{"--flat=yes"}, "option '--flat' takes no value"},
        {{"--radius", "0"}, "option '--radius' needs a number greater than 0, not '0'"},
        {{"--radius", "-2"}, "option '--radius' needs a number greater than 0, not '-2'"},
        {{"--radius", "nan"}, "option '--radius' needs a number greater than 0, not 'nan'"},
        {{"--mode", "Object"},
         "option '--mode' needs object, reflection or refraction, not 'Object'"},
        {{"--draw", "line"}, "option '--draw' needs fill, wire or points, not 'line'"},
        {{"--size", "800"}, "option '--size' needs WIDTHxHEIGHT, each from 1 to 16384, not '800'"},
        {{"--size", "0x800"},
         "option '--size' needs WIDTHxHEIGHT, each from 1 to 16384, not '0x800'"},
        {{"--size", "800x16385"},
         "option '--size' needs WIDTHxHEIGHT, each from 1 to 16384, not '800x16385'"},
        {{"--size", "8x8x8"},
         "option '--size' needs WIDTHxHEIGHT, each from 1 to 16384, not '8x8x8'"},
        {{"--distance", "far"}, "option '--distance' needs a number, not 'far'"},
        {{"--distance", "inf"}, "option '--distance' needs a number, not 'inf'"},
        {{"--angles", "30"}, "option '--angles' needs two numbers X,Y, not '30'"},
        {{"--angles", "30,"}, "option '--angles' needs two numbers X,Y, not '30,'"},
        {{"--angles", "1,2,3"}, "option '--angles' needs two numbers X,Y, not '1,2,3'"},
        {{"--faces="}, "option '--faces' needs a folder, a face-file prefix or a picture, not ''"},
        {{"--screenshot", "out.bmp"},
         "option '--screenshot' needs a file name ending in .png, not 'out.bmp'"},
        {{"--screenshot", "a.png", "--frames", "0"},
         "option '--frames' needs a whole number from 1 to 100000, not '0'"},
        {{"--frames", "3"}, "option '--frames' needs --screenshot"},
        // names are exact: no other case, no abbreviation
        {{"--projection", "Cube"},
         "option '--projection' needs equiangular, cube, quadratic, "
         "spherified or equal-area, not 'Cube'"},
        {{"--projection=equal"},
         "option '--projection' needs equiangular, cube, quadratic, "
         "spherified or equal-area, not 'equal'"},
        {{"--area-view=on"}, "option '--area-view' takes no value"},
        {{"--comparison=1"}, "option '--comparison' takes no value"},
        // the first problem is the one reported
        {{"--mode", "x", "--draw", "y"},
         "option '--mode' needs object, reflection or refraction, not 'x'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseViewerOptions(c.args).error, c.error) << c.args[0];
}

// A picture's options stand without --faces too: a picture dropped on the window uses them.
TEST(ViewerOptionParser, PictureOptions)
{
    const ViewerOptions o =
        parseViewerOptions({"--front-longitude", "-97.25", "--face-size=8192"}).options;
    // -97.25 is exact in binary, so equality is enough.
    EXPECT_EQ(o.frontLongitude, -97.25);
    // 8192 is the largest size allowed; the table below refuses 8193.
    EXPECT_EQ(o.faceSize, 8192);
    EXPECT_FALSE(parseViewerOptions({}).options.frontLongitude);
    EXPECT_FALSE(parseViewerOptions({}).options.faceSize);
    const struct
    {
        Args args;
        std::string error;
    } cases[] = {
        {{"--front-longitude", "inf"},
         "option '--front-longitude' needs a number of degrees, not 'inf'"},
        {{"--front-longitude", "90E"},
         "option '--front-longitude' needs a number of degrees, not '90E'"},
        {{"--face-size", "0"}, "option '--face-size' needs a whole number from 1 to 8192, not '0'"},
        {{"--face-size", "8193"},
         "option '--face-size' needs a whole number from 1 to 8192, not '8193'"},
    };
    // The label is the bad value, args[1], because two rows share each option name.
    for (const auto& c : cases)
        EXPECT_EQ(parseViewerOptions(c.args).error, c.error) << c.args[1];
}

TEST(ViewerOptionParser, HelpAnywhereWinsOverErrors)
{
    // Help is tried alone in both spellings, after an unknown option, and between a good option
    // and a bad value, so parsing must neither stop at the first error nor let a later one replace
    // the help.
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--bogus", "--help"},
                             Args{"--subdivision", "40", "-h", "--mode", "x"}}) {
        const ParsedViewerOptions parsed = parseViewerOptions(args);
        EXPECT_EQ(parsed.error, "") << args[0];
        EXPECT_TRUE(parsed.options.help) << args[0];
        // The last row gives --subdivision 40 before -h, and even that good value must be gone: a
        // help result carries no other setting.
        EXPECT_FALSE(parsed.options.subdivision) << args[0];
    }
}

TEST(ViewerOptionParser, UsageNamesEveryOption)
{
    const std::string usage = viewerUsage("cubesphere");
    // rfind with position 0 can only match at the very start, so this tests that the usage begins
    // with the line.
    EXPECT_EQ(usage.rfind("Usage: cubesphere [options]\n", 0), 0u);
    for (const char* option :
         {"--faces PATH", "--subdivision N", "--flat", "--radius R", "--mode MODE", "--draw STYLE",
          "--size WxH", "--distance D", "--angles X,Y", "--projection NAME", "--area-view",
          "--comparison", "--screenshot FILE.png", "--frames N", "--help", "--front-longitude D",
          "--face-size N"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace

// The table drives the parser and --help: each of its options is in the usage with its value
// name, each is taken by the parser, and a bad value is told what the table says it needs.
TEST(ViewerOptionTable, EveryOptionIsInTheUsageAndTheParser)
{
    const std::string usage = viewerUsage("cubesphere");
    for (const ViewerOptionDeclaration& declared : viewerOptionTable()) {
        // The trailing space makes the name and value name match as whole words, so a longer name
        // cannot stand in for a shorter one. It also means the usage must leave a space after each
        // label.
        const std::string label = declared.valueName.empty()
                                      ? declared.name + " "
                                      : declared.name + " " + declared.valueName + " ";
        EXPECT_NE(usage.find(label), std::string::npos) << declared.name;
        if (declared.valueName.empty()) {
            EXPECT_EQ(parseViewerOptions({declared.name}).error, "") << declared.name;
            continue;
        }
        if (declared.name == "--faces")
            continue; // any word names a path
        // A question mark is no number, size, listed choice or .png name, so one bad value serves
        // all the remaining options. An option that also depends on another, as --frames does on
        // --screenshot, must still report its bad value first.
        EXPECT_EQ(parseViewerOptions({declared.name + "=?"}).error,
                  "option '" + declared.name + "' needs " + declared.expected + ", not '?'");
        // Options without a fixed word list have no choices, and the loop does nothing for them.
        for (const std::string& word : declared.choices)
            EXPECT_EQ(parseViewerOptions({declared.name, word}).error, "")
                << declared.name << " " << word;
    }
}

// The page reads the same table as JSON: every option once, in order, with its choices.
TEST(ViewerOptionTable, JsonListsEveryOptionWithItsChoices)
{
    const std::string json = viewerOptionTableJson();
    size_t at = 0;
    for (const ViewerOptionDeclaration& declared : viewerOptionTable()) {
        // Each search starts at the previous match, so an entry that comes earlier than the
        // table's order is not found. The closing quote after the name keeps a longer name from
        // matching.
        at = json.find("{\"name\":\"" + declared.name + "\"", at);
        // Stops at the first missing option, because npos as the next starting point would make
        // every later search fail as well.
        ASSERT_NE(at, std::string::npos) << declared.name;
    }
    EXPECT_NE(json.find("\"choices\":[\"object\",\"reflection\",\"refraction\"]"),
              std::string::npos);
    EXPECT_NE(json.find("\"name\":\"--subdivision\",\"value\":\"N\""), std::string::npos);
    EXPECT_EQ(json.front(), '[');
    // Nothing may follow the closing bracket, not even a line break.
    EXPECT_EQ(json.back(), ']');
}

// The panel's state in the words its controls take: the mode counts from 1, the draw style
// from 0, and smooth shading is shown as the --flat box left clear.
TEST(ViewerOptionTable, PanelStateUsesTheOptionsWords)
{
    // Only some fields are set: radius, distance and the others left unset must not appear in the
    // JSON, while the plain flag areaView is written as false.
    ViewerOptions state;
    state.subdivision = 12;
    state.frontLongitude = -37.5;
    state.smooth = true;
    state.cubemapMode = 2;
    state.drawMode = 1;
    state.projection = Projection::Cube;
    state.comparison = true;
    // The whole string is compared, so the order of the keys counts too. Values are written as
    // quoted text, as the command line would take them, and flags as bare true or false.
    // cubemapMode 2 gives reflection and drawMode 1 gives wire.
    EXPECT_EQ(panelStateJson(state),
              "{\"--subdivision\":\"12\",\"--front-longitude\":\"-37.5\",\"--flat\":false,"
              "\"--mode\":\"reflection\",\"--draw\":\"wire\",\"--projection\":\"cube\","
              "\"--area-view\":false,\"--comparison\":true}");
}
