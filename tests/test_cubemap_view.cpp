// End-to-end tests of cube-map loading in the real viewer: six solid-colour faces, the colours
// on screen in the three lookup modes compared with the lighting and lookup formulas of the
// scene shader, and faces that are missing or of a refused depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ViewerHarness.h"
#include "ViewerTest.h"

namespace {

struct Vec
{
    double x, y, z;
};
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double s, Vec a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec normalize(Vec a)
{
    return (1 / std::sqrt(dot(a, a))) * a;
}

// One colour per face +X, -X, +Y, -Y, +Z, -Z; channels of 0 or 153 keep the lit colour
// (at most 0.74 * 0.6 + 0.4 of full scale) below saturation, so every face stays apart.
const FaceColours FACE_COLOURS = {
    {{153, 0, 0}, {0, 153, 0}, {0, 0, 153}, {153, 153, 0}, {0, 153, 153}, {153, 0, 153}}};

// What a face's colour becomes at the centre of the window, where normal, view and light
// all point at the eye: ambient 0.25 plus diffuse 0.49, then the white specular 0.4.
Rgb litHeadOn(Rgb c)
{
    auto lit = [](int channel) { return int(std::lround(0.74 * channel + 0.4 * 255)); };
    return {lit(c.r), lit(c.g), lit(c.b)};
}

// GL's face selection for a lookup direction.
int faceOf(Vec t)
{
    const double ax = std::fabs(t.x), ay = std::fabs(t.y), az = std::fabs(t.z);
    if (ax >= ay && ax >= az)
        return t.x > 0 ? 0 : 1;
    if (ay >= az)
        return t.y > 0 ? 2 : 3;
    return t.z > 0 ? 4 : 5;
}

// True when the largest component clearly beats the others, so that texture filtering at a
// face edge cannot mix two faces' colours.
bool clearlyInsideAFace(Vec t)
{
    double a[3] = {std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)};
    std::sort(a, a + 3);
    return a[2] > 1.25 * a[1];
}

Vec rotateX(Vec v, double degrees)
{
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

Vec rotateY(Vec v, double degrees)
{
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

struct Camera
{
    double angleX = 0, angleY = 0, distance = 3;
};

struct Prediction
{
    bool onSphere = false;
    bool unambiguous = false;
    Rgb colour{0, 0, 0};
};

// What the scene shader draws at window pixel (px, py) of the 800 x 800 window: the eye ray is
// traced to the unit sphere (centre at distance `camera.distance`, fov 40 degrees), then the
// lookup direction of `mode` picks a face and the lighting formula gives the colour. `faces`
// null means no cube map (black lookups).
Prediction predict(int px, int py, const Camera& camera, int mode, const FaceColours* faces)
{
    const double size = 800, tanHalfFov = std::tan(20 * M_PI / 180);
    const Vec ray = normalize(
        {((px + 0.5) / size * 2 - 1) * tanHalfFov, (1 - (py + 0.5) / size * 2) * tanHalfFov, -1});
    const Vec centre = {0, 0, -camera.distance};
    const double b = dot(ray, centre), disc = b * b - dot(centre, centre) + 1;
    Prediction p;
    if (disc <= 0)
        return p;
    p.onSphere = true;
    const Vec esVertex = (b - std::sqrt(disc)) * ray;
    const Vec N = esVertex - centre;
    const Vec V = normalize(-1 * esVertex);
    const Vec L = {0, 0, 1};
    const Vec R = 2 * dot(N, L) * N - L;

    Vec T;
    if (mode == 1) { // object space: undo the view's rotation, Rx(angleX) * Ry(angleY)
        T = rotateY(rotateX(N, -camera.angleX), -camera.angleY);
    } else if (mode == 2) {
        T = -1 * V + 2 * dot(N, V) * N;
    } else {
        const double eta = 1 / 1.52, ni = dot(N, V), k = 1 - eta * eta * (1 - ni * ni);
        T = k < 0 ? Vec{0, 0, 0} : eta * V - (eta * ni + std::sqrt(k)) * N;
    }
    p.unambiguous = clearlyInsideAFace(T);
    const Rgb texel = faces ? (*faces)[faceOf(T)] : Rgb{0, 0, 0};
    const double diffuse = std::max(dot(N, L), 0.0);
    const double specular = 0.4 * std::pow(std::max(dot(V, R), 0.0), 16);
    auto lit = [&](int channel) {
        const double c = (0.25 + 0.49 * diffuse) * channel / 255.0 + specular;
        return int(std::lround(std::min(c, 1.0) * 255));
    };
    p.colour = {lit(texel.r), lit(texel.g), lit(texel.b)};
    return p;
}

// Sample points over the middle of the sphere, away from the overlay's text at the top left.
std::vector<std::pair<int, int>> samplePoints()
{
    std::vector<std::pair<int, int>> points;
    for (int dy = -200; dy <= 200; dy += 100)
        for (int dx = -240; dx <= 240; dx += 80)
            points.push_back({400 + dx, 400 + dy});
    return points;
}

// Tessellation and rasterisation move colours by a few levels.
const int TOLERANCE = 8;

// Compares pixel (x, y) of a capture; a failed capture is a failure, not a crash.
::testing::AssertionResult near(const harness::Image& screen, int x, int y, const Rgb& want)
{
    if (x >= screen.width || y >= screen.height)
        return ::testing::AssertionFailure() << "no pixel (" << x << ", " << y << ") in a "
                                             << screen.width << "x" << screen.height << " capture";
    const uint8_t* got = screen.pixel(x, y);
    if (std::abs(got[0] - want.r) <= TOLERANCE && std::abs(got[1] - want.g) <= TOLERANCE &&
        std::abs(got[2] - want.b) <= TOLERANCE)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]) << "), want ("
           << want.r << ", " << want.g << ", " << want.b << ")";
}

// Compares the screen with the prediction at every unambiguous sample point; returns how
// many points were compared.
int expectMatchesPrediction(const harness::Image& screen, const Camera& camera, int mode,
                            const FaceColours* faces)
{
    int compared = 0;
    for (auto [x, y] : samplePoints()) {
        const Prediction p = predict(x, y, camera, mode, faces);
        if (!p.onSphere || !p.unambiguous)
            continue;
        EXPECT_TRUE(near(screen, x, y, p.colour))
            << "mode " << mode << " at (" << x << ", " << y << "), angles " << camera.angleX << ", "
            << camera.angleY;
        ++compared;
    }
    return compared;
}

class CubemapView : public ViewerTest
{
protected:
    void startWithFaces()
    {
        startViewer();
        ASSERT_TRUE(viewer->waitForLine("Loaded a cubemap texture")) << viewer->output();
        ASSERT_TRUE(waitForFirstFrame());
    }

    // A horizontal left-button drag through the middle of the window.
    void dragRight(int units) { drag(1, 300, 400, 300 + units, 400); }
};

TEST_F(CubemapView, ObjectModeShowsTheFrontFaceAndTurnsWithTheDrag)
{
    writeFaces(FACE_COLOURS);
    startWithFaces();

    // Each quarter turn about Y brings the next face round: +Z, then -X, -Z, +X.
    const int facesAtCentre[4] = {4, 1, 5, 0};
    Camera camera;
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE("after " + std::to_string(turn) + " quarter turns");
        if (turn > 0) {
            dragRight(90);
            camera.angleY += 90;
        }
        const harness::Image screen = shot();
        EXPECT_TRUE(near(screen, 400, 400, litHeadOn(FACE_COLOURS[facesAtCentre[turn]])));
        EXPECT_GT(expectMatchesPrediction(screen, camera, 1, &FACE_COLOURS), 10);
    }
}

TEST_F(CubemapView, ReflectionAndRefractionShowWhatTheirFormulasPredict)
{
    writeFaces(FACE_COLOURS);
    startWithFaces();

    Camera camera;
    const harness::Image objectMode = shot();
    press("m");
    const harness::Image reflection = shot();
    EXPECT_NE(reflection, objectMode);
    // Head-on, the reflected view vector points back at the viewer (+Z) ...
    EXPECT_TRUE(near(reflection, 400, 400, litHeadOn(FACE_COLOURS[4])));
    EXPECT_GT(expectMatchesPrediction(reflection, camera, 2, &FACE_COLOURS), 10);

    press("m");
    const harness::Image refraction = shot();
    EXPECT_NE(refraction, reflection);
    // ... and the refracted one goes on through the sphere (-Z).
    EXPECT_TRUE(near(refraction, 400, 400, litHeadOn(FACE_COLOURS[5])));
    EXPECT_GT(expectMatchesPrediction(refraction, camera, 3, &FACE_COLOURS), 10);

    // The third press comes back to the object-space map, with no new upload.
    press("m");
    EXPECT_GT(expectMatchesPrediction(shot(), camera, 1, &FACE_COLOURS), 10);
    EXPECT_EQ(uploads(), 1u);

    // Reflection and refraction look up in eye space: turning the smooth sphere leaves what
    // they show in place, while the object-space map turns with it.
    dragRight(90);
    camera.angleY = 90;
    EXPECT_GT(expectMatchesPrediction(shot(), camera, 1, &FACE_COLOURS), 10);
    press("m");
    EXPECT_GT(expectMatchesPrediction(shot(), camera, 2, &FACE_COLOURS), 10);
    press("m");
    EXPECT_GT(expectMatchesPrediction(shot(), camera, 3, &FACE_COLOURS), 10);
}

TEST_F(CubemapView, EightBitFacesAreGrey)
{
    FaceColours greys;
    for (int face = 0; face < 6; ++face) {
        const int v = 30 + 20 * face;
        greys[face] = {v, v, v};
    }
    writeFaces(greys, 6, {5, 5, 1});
    startWithFaces();
    EXPECT_GT(expectMatchesPrediction(shot(), Camera{}, 1, &greys), 10);
}

TEST_F(CubemapView, MissingFaceStopsTheLoadAndLeavesOnlyTheHighlight)
{
    writeFaces(FACE_COLOURS, 3);
    startViewer();
    ASSERT_TRUE(viewer->waitForLine("Failed to open earth_cubemap3.bmp")) << viewer->output();
    ASSERT_TRUE(waitForFirstFrame());

    const harness::Image screen = shot();
    EXPECT_EQ(viewer->countLines("Loaded a cubemap texture"), 0u);
    EXPECT_EQ(viewer->output().find("earth_cubemap4"), std::string::npos);
    // Black lookups: the centre keeps the specular 0.4, the rest of the sphere goes dark.
    EXPECT_TRUE(near(screen, 400, 400, {102, 102, 102}));
    EXPECT_GT(expectMatchesPrediction(screen, Camera{}, 1, nullptr), 10);
}

TEST_F(CubemapView, NonSquareFacesGiveBlackLookups)
{
    // GL refuses cube-map faces that are not square; the load names each one and fails.
    writeFaces(FACE_COLOURS, 6, {5, 4, 3});
    allowErrorLines();
    startViewer();
    ASSERT_TRUE(
        viewer->waitForLine("[ERROR] Bad cube-map face -Z (earth_cubemap5.bmp): 5x4 is not square"))
        << viewer->output();
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_EQ(viewer->countLines("Loaded a cubemap texture"), 0u);
    EXPECT_GT(expectMatchesPrediction(shot(), Camera{}, 1, nullptr), 10);
}

TEST_F(CubemapView, SixteenBitFaceIsRefused)
{
    writeFaces(FACE_COLOURS);
    writeFaces(FACE_COLOURS, 1, {5, 5, 2}); // face 0 becomes 16 bits per pixel
    startViewer();
    ASSERT_TRUE(viewer->waitForLine("Not supported bitmap format")) << viewer->output();
    settle(); // start-up is over once frames are drawn
    EXPECT_EQ(viewer->countLines("Loaded a cubemap texture"), 0u);
}

} // namespace
