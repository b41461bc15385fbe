#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "tests/app/AppTestSupport.h"
#include "tests/app/OverlayTextReader.h"
#include "tests/support/EditorSession.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"
#include "tests/support/XvfbServer.h"

// The built editor, driven as a level maker drives it: a virtual X server of the
// test's own, synthetic keys and clicks, and what the window shows and the bank
// files hold afterwards.
namespace {

using testsupport::EditorSession;
using testsupport::Capture;
using testsupport::SectorGridIndex;
using Rgb = std::array<unsigned char, 3>;

Rgb const black { 0, 0, 0 };
Rgb const white { 255, 255, 255 };
Rgb const ringBlue { 0, 0, 255 };
// Colours that survive DXT1's 5-6-5 channels (nearly) unchanged, none of them
// white or the ring's blue.
Rgb const palette[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 }, { 255, 0, 255 }, { 0, 255, 255 },
    { 255, 128, 0 } };
int const colourTolerance = 8;
float const ground = 30.0f;
// Map units the view pans a second, whatever the zoom.
float const panRate = 256.0f;
// A second at each end of a timed hold, for the frame in which the editor sees the
// key go down or up: far longer than a busy machine's map frame.
double const frameSlack = 1.0;

// X keycodes and xdotool buttons.
int const keyReturn = 36;
int const keyRightShift = 62;
int const keyW = 25;
int const keyQ = 24;
int const keyLeft = 113;
int const keyRight = 114;
int const keyUp = 111;
int const keyDown = 116;
int const buttonLeft = 1;
int const buttonRight = 3;

struct Tile {
    SectorGridIndex sector;
    bool hasData;
    Rgb colour;

    glm::vec2 corner() const { return { apptest::originX(sector) / 3, apptest::originZ(sector) / 3 }; }
};

// Every tile under the map camera's start view (centre (0, 5888), zoom 1): rows
// sectorZ 5 to 7 of area (0, 2) and row 0 of area (0, 3), sectorX 0 to 3. Three
// of them have no data and stay black.
std::vector<Tile> levelTiles()
{
    std::vector<Tile> tiles;
    int colour = 0;
    for (SectorGridIndex row : { SectorGridIndex { 0, 2, 0, 5 }, { 0, 2, 0, 6 }, { 0, 2, 0, 7 }, { 0, 3, 0, 0 } })
        for (int x = 0; x < 4; ++x) {
            SectorGridIndex s = row;
            s.sectorX = x;
            bool const empty = (s.areaZ == 2 && s.sectorZ == 6 && x == 1) || (s.areaZ == 2 && s.sectorZ == 7 && x == 2)
                || (s.areaZ == 3 && x == 1);
            tiles.push_back({ s, !empty, empty ? black : palette[colour++ % 6] });
        }
    return tiles;
}

Tile const& tileOf(std::vector<Tile> const& tiles, SectorGridIndex s)
{
    for (Tile const& t : tiles)
        if (std::memcmp(&t.sector, &s, sizeof s) == 0)
            return t;
    throw std::logic_error("not a level tile");
}

SectorGridIndex const clickedSector { 0, 2, 0, 6 }; // map (0, 5632) to (256, 5888)
glm::vec2 const clickPixel(928, 528);                // map (128, 5760): the middle of its tile

std::string const bankPathOf(SectorGridIndex s)
{
    return testsupport::sectorBankPath("data", s);
}

// Writes the level: flat ground, one solid terrain colour per sector.
void writeLevel(std::vector<Tile> const& tiles)
{
    for (Tile const& t : tiles) {
        if (!t.hasData)
            continue;
        int const side = 16;
        std::vector<unsigned char> rgba;
        for (int i = 0; i < side * side; ++i)
            rgba.insert(rgba.end(), { t.colour[0], t.colour[1], t.colour[2], 255 });
        testsupport::writeSectorFile("data", t.sector,
            { testsupport::heightmapEntry(t.sector, apptest::heightsOf([](int, int) { return ground; })),
                { testsupport::sectorEntryName(t.sector, "-c.2db"), testsupport::dxt1TextureEntry("t", side, side, rgba) } });
    }
}

bool near(Rgb a, Rgb b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > colourTolerance)
            return false;
    return true;
}

// What the map camera shows.
struct MapView {
    glm::vec2 centre { 0.0f, 5888.0f };
    float zoom = 1.0f;

    glm::vec2 mapPoint(float x, float y) const { return centre + zoom * glm::vec2(x - 800.0f, 400.0f - y); }
    float screenX(float mapX) const { return 800.0f + (mapX - centre.x) / zoom; }
    float screenY(float mapY) const { return 400.0f - (mapY - centre.y) / zoom; }
};

// The colour a map view puts at a pixel; none within `margin` pixels of a tile's
// edge, where rounding decides.
std::optional<Rgb> expectedMapPixel(std::vector<Tile> const& tiles, MapView const& view, int x, int y, float margin)
{
    glm::vec2 const m = view.mapPoint(x + 0.5f, y + 0.5f);
    float const slack = margin * view.zoom;
    std::optional<Rgb> colour = black;
    for (Tile const& t : tiles) {
        glm::vec2 const lo = t.corner();
        glm::vec2 const hi = lo + glm::vec2(256.0f);
        bool const inside = m.x > lo.x && m.x < hi.x && m.y > lo.y && m.y < hi.y;
        bool const nearEdge = m.x > lo.x - slack && m.x < hi.x + slack && m.y > lo.y - slack && m.y < hi.y + slack
            && !(m.x > lo.x + slack && m.x < hi.x - slack && m.y > lo.y + slack && m.y < hi.y - slack);
        if (nearEdge && t.hasData)
            return std::nullopt;
        if (inside)
            colour = t.colour;
    }
    return colour;
}

// Rows the blue brush ring spans in the window below the overlay: it grows to
// about 230 as the camera, 100 units above the ground, comes to look straight down.
int ringRows(Capture const& screen)
{
    int top = screen.height;
    int bottom = -1;
    for (int y = 100; y < screen.height; ++y)
        for (int x = 0; x < screen.width; x += 2)
            if (screen.at(x, y) == ringBlue) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
    return bottom < top ? 0 : bottom - top + 1;
}

bool inOverlay(int x, int y)
{
    return x < 700 && y < 100;
}

// Pixels, on a grid every 8 pixels outside the overlay, where the screen differs
// from what the map view should show.
int mapMismatches(Capture const& screen, std::vector<Tile> const& tiles, MapView const& view, float margin = 3.0f)
{
    int mismatches = 0;
    for (int y = 4; y < screen.height; y += 8)
        for (int x = 4; x < screen.width; x += 8) {
            if (inOverlay(x, y))
                continue;
            std::optional<Rgb> const expected = expectedMapPixel(tiles, view, x, y, margin);
            mismatches += expected && !near(screen.at(x, y), *expected);
        }
    return mismatches;
}

// The view the map mode's first two overlay lines name, "Position: x y" and
// "Zoom: z"; nothing while they do not read.
std::optional<MapView> overlayView(apptest::OverlayTextReader& reader, Capture const& screen)
{
    std::optional<std::string> const position = reader.readNumbers(screen, 0, "Position: ");
    std::optional<std::string> const zoom = reader.readNumbers(screen, 1, "Zoom: ");
    if (!position || !zoom)
        return std::nullopt;
    MapView view;
    std::istringstream numbers(*position + " " + *zoom);
    std::string rest;
    if (!(numbers >> view.centre.x >> view.centre.y >> view.zoom) || numbers >> rest)
        return std::nullopt;
    return view;
}

// A point the edit mode's overlay names in a row as the label and "x y z"; nothing
// while the row does not read so.
std::optional<glm::vec3> overlayPoint(apptest::OverlayTextReader& reader, Capture const& screen, int row,
    std::string const& label)
{
    std::optional<std::string> const text = reader.readNumbers(screen, row, label);
    if (!text)
        return std::nullopt;
    glm::vec3 point;
    std::istringstream numbers(*text);
    std::string rest;
    if (!(numbers >> point.x >> point.y >> point.z) || numbers >> rest)
        return std::nullopt;
    return point;
}

// Whether the edit mode's overlay names a pick nearly straight below the camera: off
// its foot by less than a 25th of its height above the pick, a view within about two
// degrees of the vertical (the pitch stops one degree short of it).
bool overlayPicksBelowCamera(apptest::OverlayTextReader& reader, Capture const& screen)
{
    std::optional<glm::vec3> const camera = overlayPoint(reader, screen, 0, "Position: ");
    std::optional<glm::vec3> const pick = overlayPoint(reader, screen, 2, "");
    return camera && pick
        && 25.0f * glm::distance(glm::vec2(camera->x, camera->z), glm::vec2(pick->x, pick->z)) < camera->y - pick->y;
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class EditorEndToEndTest : public ::testing::Test {
protected:
    EditorEndToEndTest()
        : tiles(levelTiles())
    {
        workDir.copyShaders();
        workDir.writeFile("settings.ini", "[paths]\npath to quenzo = data\n");
        writeLevel(tiles);
    }

    // Starts the editor and waits until every start tile has streamed in.
    void startEditor()
    {
        ASSERT_TRUE(xvfb.running());
        session = std::make_unique<EditorSession>(workDir.path(), xvfb.display());
        ASSERT_TRUE(session->ready()) << session->process.standardError();
        Capture last;
        ASSERT_TRUE(session->waitFor([&](Capture const& s) { return mapMismatches(s, tiles, MapView()) == 0; }, 60,
            &last))
            << saveForLooking(last, "map-start") << " mismatches " << mapMismatches(last, tiles, MapView());
    }

    // Writes the capture next to the test's other files for a person to look at.
    std::string saveForLooking(Capture const& screen, std::string name) const
    {
        std::replace(name.begin(), name.end(), ' ', '-');
        std::string const path = ::testing::TempDir() + "/editor-e2e-" + name + ".png";
        return screen.save(path) ? "see " + path : "";
    }

    void closeEditor()
    {
        int status = -1;
        ASSERT_TRUE(session->close(30, status)) << "no shutdown after the close request";
        EXPECT_EQ(status, 0) << session->process.standardError();
        EXPECT_EQ(session->process.standardError(), "");
    }

    // A click on a tile at the pixel enters the edit mode: the map picture goes.
    void clickIntoEditMode(glm::vec2 pixel, std::string const& name)
    {
        session->input.mouseMove(int(pixel.x), int(pixel.y));
        ASSERT_TRUE(session->input.mouseDown(buttonLeft));
        Capture last;
        bool const entered = session->waitFor(
            [&](Capture const& s) { return mapMismatches(s, tiles, MapView()) > 100; }, 60, &last);
        session->input.mouseUp(buttonLeft);
        ASSERT_TRUE(entered) << saveForLooking(last, name + "-no-edit-mode");
    }

    // With the cursor captured, pulling the mouse down tips the camera to look
    // straight down. A busy editor takes the moves in late, and loses those that push
    // the pointer past the screen's edge before a frame brings it back to the window's
    // middle: pulls again until the overlay names a pick nearly straight below the
    // camera and `shows` holds. (A view that only holds still may be one the editor
    // has not redrawn yet, well short of looking down; a stroke there marks the
    // terrain far from where the camera looks once it gets down.) Moves still on their
    // way can only tip the camera the last bit to where the pitch stops, and a button
    // pressed afterwards is taken in after them.
    void lookStraightDown(std::function<bool(Capture const&)> const& shows, std::string const& name)
    {
        Capture last;
        for (int pull = 0; pull < 8; ++pull) {
            for (int i = 0; i < 4; ++i) {
                session->input.mouseMoveRelative(0, 600);
                pause(0.15);
            }
            if (session->waitFor([&](Capture const& s) { return overlayPicksBelowCamera(overlayReader(), s) && shows(s); },
                    10, &last))
                return;
        }
        FAIL() << saveForLooking(last, name + "-not-looking-down");
    }

    // Looks up until the terrain leaves the view, then straight down again. The turn
    // is untouched and the camera comes back to look nearly straight down, so the pick
    // lands within a few units of where it was, while the terrain stays as it was. The
    // view without terrain is drawn by a frame that took in every input sent before: a
    // key held down first is then known to have been seen, however busy the editor.
    void lookAwayAndBack(std::function<bool(Capture const&)> const& showsDown, std::string const& name)
    {
        int const viewBelowOverlay = 1600 * 700;
        Capture last;
        for (int pull = 0; pull < 8; ++pull) {
            for (int i = 0; i < 3; ++i) {
                session->input.mouseMoveRelative(0, -600);
                pause(0.15);
            }
            if (session->waitFor([&](Capture const& s) { return s.count(0, 100, 1600, 800, black) == viewBelowOverlay; },
                    20, &last)) {
                lookStraightDown(showsDown, name);
                return;
            }
        }
        FAIL() << saveForLooking(last, name + "-terrain-still-in-view");
    }

    // Looking down, the clicked tile's terrain fills the view around the blue brush ring.
    bool looksDownOnClickedTile(Capture const& s) const
    {
        Rgb const colour = tileOf(tiles, clickedSector).colour;
        return s.count(200, 150, 1400, 750, colour, colourTolerance) > 1200 * 600 * 9 / 10
            && s.count(0, 100, 1600, 800, ringBlue) > 50;
    }

    // A click in the middle of the clicked sector's tile, then the camera tipped to
    // look straight down on it. Whatever the click itself may have edited is saved
    // then, before any stroke.
    void editLookingDownOnClickedTile(std::string const& name)
    {
        auto const looksDown = [this](Capture const& s) { return looksDownOnClickedTile(s); };
        ASSERT_NO_FATAL_FAILURE(clickIntoEditMode(clickPixel, name));
        ASSERT_NO_FATAL_FAILURE(lookStraightDown(looksDown, name));
        session->input.keyDown(keyReturn);
        ASSERT_NO_FATAL_FAILURE(lookAwayAndBack(looksDown, name + "-save"));
        session->input.keyUp(keyReturn);
    }

    // Captures until the overlay has named the same view for a second, long enough
    // for a busy editor to have taken in every key released before, and the map
    // shows that view; answers it.
    std::optional<MapView> settledView(apptest::OverlayTextReader& reader, std::string const& name)
    {
        auto const steadyFor = std::chrono::seconds(1);
        std::optional<MapView> previous;
        auto since = std::chrono::steady_clock::now();
        std::optional<MapView> settled;
        int mismatches = -1;
        Capture last;
        session->waitFor(
            [&](Capture const& s) {
                auto const taken = std::chrono::steady_clock::now();
                std::optional<MapView> const view = overlayView(reader, s);
                bool const same = view && previous && view->centre == previous->centre && view->zoom == previous->zoom;
                if (!same) {
                    previous = view;
                    since = taken;
                }
                mismatches = same && taken - since >= steadyFor ? mapMismatches(s, tiles, *view, 4.0f) : -1;
                if (mismatches == 0)
                    settled = view;
                return settled.has_value();
            },
            60, &last);
        if (!settled)
            ADD_FAILURE() << saveForLooking(last, name + "-no-settled-view") << (previous ? "" : " the overlay did not read")
                          << (mismatches > 0 ? " pixels off the view the overlay names: " + std::to_string(mismatches) : "");
        return settled;
    }

    // Made on first use: most tests read no overlay.
    apptest::OverlayTextReader& overlayReader()
    {
        if (!reader)
            reader = std::make_unique<apptest::OverlayTextReader>();
        return *reader;
    }

    std::vector<Tile> const tiles;
    testsupport::TempWorkDir workDir;
    testsupport::XvfbServer xvfb;
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<apptest::OverlayTextReader> reader;
};

TEST_F(EditorEndToEndTest, MapShowsTheStreamedTilesWhereTheMapCameraPutsThemUnderTheOverlay)
{
    startEditor();
    Capture const screen = session->capture();
    // Tighter than the wait: every pixel one away from a tile's edge.
    EXPECT_EQ(mapMismatches(screen, tiles, MapView(), 1.5f), 0) << saveForLooking(screen, "map");

    // White overlay text in the first two rows at the top left ("Position: 0 5888",
    // "Zoom: 1"); the third names the sector under the cursor, and there is none here.
    session->input.mouseMove(400, 600);
    Capture withoutSector;
    ASSERT_TRUE(session->waitFor([](Capture const& s) { return s.count(0, 64, 700, 96, white) == 0; }, 60,
        &withoutSector));
    EXPECT_GT(withoutSector.count(0, 0, 300, 26, white), 50);
    EXPECT_GT(withoutSector.count(0, 32, 300, 58, white), 20);
    EXPECT_EQ(withoutSector.count(0, 100, 1600, 800, white), 0) << "text only at the top";

    // Over a tile the third row names its sector bank file.
    session->input.mouseMove(928, 528);
    Capture withSector;
    EXPECT_TRUE(session->waitFor([](Capture const& s) { return s.count(300, 64, 700, 90, white) > 20; }, 60,
        &withSector))
        << saveForLooking(withSector, "map-sector-line");
    closeEditor();
}

// However far a held key moves the view (a busy machine stretches a hold), each
// key moves it only its own way: the overlay names where the view went, exactly
// as the camera holds it, and the map must show that view. Each key is held at
// least its time and until the overlay shows the view moved (or, for a limit,
// reached or passed it): a frame of a busy editor can outlast any fixed hold.
// A timed hold pans as far as the time it lasted, measured on both sides of the
// key's press and release, at 256 map units a second of the clock.
TEST_F(EditorEndToEndTest, ArrowsPanAndWZoomsAsTheMapCameraPredicts)
{
    startEditor();
    session->input.mouseMove(400, 600); // off the tiles, so the third overlay line stays away
    apptest::OverlayTextReader reader;
    std::optional<MapView> view = settledView(reader, "start");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->centre, MapView().centre);
    EXPECT_EQ(view->zoom, MapView().zoom);

    struct Step {
        char const* name;
        std::vector<int> keys; // the first wins; it is pressed first and released last
        double seconds;
        int x, y, zoom; // the sign of the change; 0: exactly as it was
        std::optional<float> zoomAfter;
        bool timed = false;
    };
    // From zoom 0.7 or so, 2.5 s of Q reach the upper limit, and from there 3 s of W
    // the lower, on a machine that is not busy; a busy one holds them longer.
    Step const steps[] = {
        { "Right pans right at its rate", { keyRight }, 3.0, +1, 0, 0, {}, true },
        { "Left pans left", { keyLeft }, 0.3, -1, 0, 0, {} },
        { "Left wins over Right", { keyLeft, keyRight }, 0.3, -1, 0, 0, {} },
        { "Up pans up", { keyUp }, 0.3, 0, +1, 0, {} },
        { "Down pans down", { keyDown }, 0.3, 0, -1, 0, {} },
        { "Up wins over Down", { keyUp, keyDown }, 0.3, 0, +1, 0, {} },
        { "W zooms in", { keyW }, 0.3, 0, 0, -1, {} },
        { "Q zooms out", { keyQ }, 0.3, 0, 0, +1, {} },
        { "W wins over Q", { keyW, keyQ }, 0.3, 0, 0, -1, {} },
        { "Q stops at the upper limit", { keyQ }, 2.5, 0, 0, +1, 2.0f },
        { "W stops at the lower limit", { keyW }, 3.0, 0, 0, -1, 0.05f },
    };
    auto const sign = [](float from, float to) { return (to > from) - (to < from); };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        MapView const from = *view;
        auto const taken = [&](Capture const& s) {
            std::optional<MapView> const now = overlayView(reader, s);
            if (!now)
                return false;
            if (step.zoomAfter)
                return step.zoom * (now->zoom - *step.zoomAfter) >= 0;
            return now->centre != from.centre || now->zoom != from.zoom;
        };
        auto const pressing = std::chrono::steady_clock::now();
        ASSERT_TRUE(session->input.keysDown(step.keys));
        auto const pressed = std::chrono::steady_clock::now();
        pause(step.seconds);
        Capture last;
        bool const moved = session->waitFor(taken, 60, &last);
        auto const releasing = std::chrono::steady_clock::now();
        ASSERT_TRUE(session->input.keysUp(step.keys));
        auto const released = std::chrono::steady_clock::now();
        ASSERT_TRUE(moved) << saveForLooking(last, std::string(step.name) + "-not-taken");
        view = settledView(reader, step.name);
        ASSERT_TRUE(view);
        if (step.timed) {
            // The key was held at least from its press to its release's start, at most
            // from its press's start to its release; the editor takes each in up to a
            // frame early or late.
            double const atLeast = secondsBetween(pressed, releasing) - frameSlack;
            double const atMost = secondsBetween(pressing, released) + frameSlack;
            float const panned = glm::distance(from.centre, view->centre);
            EXPECT_GE(panned, panRate * atLeast) << "held " << atLeast + frameSlack << " s or more";
            EXPECT_LE(panned, panRate * atMost) << "held " << atMost - frameSlack << " s or less";
        }
        EXPECT_EQ(sign(from.centre.x, view->centre.x), step.x) << from.centre.x << " to " << view->centre.x;
        EXPECT_EQ(sign(from.centre.y, view->centre.y), step.y) << from.centre.y << " to " << view->centre.y;
        EXPECT_EQ(sign(from.zoom, view->zoom), step.zoom) << from.zoom << " to " << view->zoom;
        EXPECT_GE(view->zoom, 0.05f);
        EXPECT_LE(view->zoom, 2.0f);
        if (step.zoomAfter) {
            EXPECT_EQ(view->zoom, *step.zoomAfter);
        }
    }
    closeEditor();
}

struct FileState {
    std::string bytes;
    timespec modified {};
};

FileState fileState(std::string const& path)
{
    FileState state;
    state.bytes = testsupport::readFile(path);
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        state.modified = info.st_mtim;
    return state;
}

bool sameTime(timespec a, timespec b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::vector<FileState> bankFiles(std::vector<Tile> const& tiles)
{
    std::vector<FileState> files;
    for (Tile const& t : tiles)
        if (t.hasData)
            files.push_back(fileState(bankPathOf(t.sector)));
    return files;
}

// The height-map block's place in a sector bank file written by the fixture: the
// ".3dg" entry is the bank's first entry and holds the block after its filler.
size_t heightBlockStart(std::string const& bytes)
{
    std::string const filler = testsupport::heightmapEntry(clickedSector, {}).data;
    size_t const at = bytes.find(filler);
    return at == std::string::npos ? at : at + filler.size();
}

float sampleAt(std::string const& bytes, size_t blockStart, int index)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + blockStart + 4 * static_cast<size_t>(index), 4);
    return value;
}

// How a save changed one sector bank file: the samples that changed, all by the
// same number of half steps, in a disk of the brush's radius.
struct BrushMark {
    int changed = 0;
    float step = 0;     // the one change of every changed sample
    bool uniform = true;
    glm::vec2 centre;   // of the changed samples, in sample units
    float farthest = 0; // of a changed sample from the centre, in world units
    float nearestUnchanged = 1e9f;
    bool onlyHeightsDiffer = true;
};

BrushMark compareBlocks(std::string const& before, std::string const& after)
{
    BrushMark mark;
    size_t const start = heightBlockStart(before);
    size_t const end = start + testsupport::heightmapBlockSize;
    if (start == std::string::npos || before.size() != after.size()) {
        mark.onlyHeightsDiffer = false;
        return mark;
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && (i < start || i >= end))
            mark.onlyHeightsDiffer = false;
    std::vector<glm::vec2> changed;
    std::vector<glm::vec2> unchanged;
    for (int i = 0; i < testsupport::heightmapSamples; ++i) {
        float const d = sampleAt(after, start, i) - sampleAt(before, start, i);
        glm::vec2 const at(i % 257, i / 257);
        if (d == 0) {
            unchanged.push_back(at);
            continue;
        }
        if (mark.changed == 0)
            mark.step = d;
        mark.uniform = mark.uniform && d == mark.step;
        ++mark.changed;
        changed.push_back(at);
    }
    if (changed.empty())
        return mark;
    glm::vec2 sum(0);
    for (glm::vec2 p : changed)
        sum += p;
    mark.centre = sum / float(changed.size());
    for (glm::vec2 p : changed)
        mark.farthest = std::max(mark.farthest, 3.0f * glm::distance(p, mark.centre));
    for (glm::vec2 p : unchanged)
        mark.nearestUnchanged = std::min(mark.nearestUnchanged, 3.0f * glm::distance(p, mark.centre));
    return mark;
}

// A raise of the default brush, radius 16, over flat ground: every sample of a disk
// raised alike, by whole half steps, samples 3 apart, and nothing else changed.
void expectRaisedDisk(BrushMark const& raise)
{
    EXPECT_TRUE(raise.onlyHeightsDiffer);
    EXPECT_TRUE(raise.uniform) << "a flat brush changes every sample under it alike";
    EXPECT_GE(raise.step, 0.5f);
    EXPECT_EQ(std::fmod(raise.step, 0.5f), 0.0f) << raise.step;
    EXPECT_LE(raise.farthest, 16.0f + 3.0f);
    EXPECT_GE(raise.nearestUnchanged, 16.0f - 3.0f);
    EXPECT_GT(raise.changed, 60);
}

int changedFiles(std::vector<FileState> const& before, std::vector<FileState> const& after)
{
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i].bytes != before[i].bytes;
    return changed;
}

// Waits until the file's bytes are as `wanted` says.
bool waitForBytes(std::string const& path, std::function<bool(std::string const&)> const& wanted, double seconds)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (wanted(testsupport::readFile(path)))
            return true;
        pause(0.05);
    }
    return false;
}

// The file's bytes once they have held still for a few tenths of a second: a read
// while the editor saves could take part of one save and part of the next.
std::string settledBytes(std::string const& path)
{
    int const readsAlike = 3;
    std::string settled = testsupport::readFile(path);
    int alike = 1;
    for (int read = 0; read < 600 && alike < readsAlike; ++read) {
        pause(0.1);
        std::string current = testsupport::readFile(path);
        alike = current == settled ? alike + 1 : 1;
        settled = std::move(current);
    }
    return settled;
}

// Waits until the file's bytes differ from `before`.
bool waitForChange(std::string const& path, std::string const& before, double seconds)
{
    return waitForBytes(path, [&](std::string const& bytes) { return bytes != before; }, seconds);
}

TEST_F(EditorEndToEndTest, ClickEditsRaiseAndLowerUnderTheBrushEnterSavesRightShiftReturns)
{
    startEditor();
    std::vector<FileState> const original = bankFiles(tiles);
    MapView const start;
    auto const looksDown = [this](Capture const& s) { return looksDownOnClickedTile(s); };
    ASSERT_NO_FATAL_FAILURE(editLookingDownOnClickedTile("clicked"));

    // From here every key and button is held until the editor shows it has taken it
    // in: a busy machine can stretch one frame past any fixed hold.
    std::vector<FileState> const beforeStroke = bankFiles(tiles);
    std::string const clickedPath = bankPathOf(clickedSector);
    std::string const beforeRaise = testsupport::readFile(clickedPath);

    // Held left button: the terrain rises by 0.5 a frame under the brush; Enter saves it.
    session->input.mouseDown(buttonLeft);
    pause(0.5);
    EXPECT_EQ(testsupport::readFile(clickedPath), beforeRaise) << "nothing is written before Enter";
    session->input.keyDown(keyReturn);
    bool const raiseSaved = waitForChange(clickedPath, beforeRaise, 60);
    session->input.mouseUp(buttonLeft);
    session->input.keyUp(keyReturn);
    ASSERT_TRUE(raiseSaved) << "Enter saved nothing";
    std::string const afterRaise = settledBytes(clickedPath);

    BrushMark const raise = compareBlocks(beforeRaise, afterRaise);
    expectRaisedDisk(raise);
    EXPECT_EQ(changedFiles(beforeStroke, bankFiles(tiles)), 1) << "the brush lies inside one sector";

    // The right button lowers the same disk. Frames of the raise that came after the
    // save above may be saved with the first frames of the lowering: held until a
    // save shows the disk below where the raise left it.
    session->input.mouseDown(buttonRight);
    session->input.keyDown(keyReturn);
    bool const lowerSaved = waitForBytes(clickedPath,
        [&](std::string const& bytes) {
            BrushMark const mark = compareBlocks(afterRaise, bytes);
            return mark.changed > 0 && mark.step < 0;
        },
        60);
    session->input.mouseUp(buttonRight);
    ASSERT_TRUE(lowerSaved) << "no save showed the disk lowered";
    // Still with Enter held, the frames that show the camera look away and back have
    // taken in the released button and saved every frame of the lowering. (That
    // moves the pick to the lowered terrain, so it waits until no stroke follows.)
    ASSERT_NO_FATAL_FAILURE(lookAwayAndBack(looksDown, "lowered"));
    session->input.keyUp(keyReturn);
    FileState const afterLower = fileState(clickedPath);
    BrushMark const lower = compareBlocks(afterRaise, afterLower.bytes);
    EXPECT_TRUE(lower.onlyHeightsDiffer);
    EXPECT_TRUE(lower.uniform);
    EXPECT_LE(lower.step, -0.5f);
    EXPECT_EQ(std::fmod(lower.step, 0.5f), 0.0f) << lower.step;
    EXPECT_EQ(lower.changed, raise.changed);
    EXPECT_EQ(lower.centre, raise.centre);

    // Enter again with nothing edited writes nothing.
    session->input.keyDown(keyReturn);
    ASSERT_NO_FATAL_FAILURE(lookAwayAndBack(looksDown, "saved-again"));
    session->input.keyUp(keyReturn);
    FileState const afterSecondEnter = fileState(clickedPath);
    EXPECT_EQ(afterSecondEnter.bytes, afterLower.bytes);
    EXPECT_TRUE(sameTime(afterSecondEnter.modified, afterLower.modified));

    // Right Shift returns to the map, centred over the 3D camera: where the click was.
    session->input.keyDown(keyRightShift);
    MapView over;
    Capture last;
    over.centre = start.mapPoint(clickPixel.x, clickPixel.y);
    EXPECT_TRUE(session->waitFor([&](Capture const& s) { return mapMismatches(s, tiles, over, 4.0f) == 0; }, 60, &last))
        << saveForLooking(last, "no-return");
    session->input.keyUp(keyRightShift);

    // Only the clicked sector's file changed at all, and only inside its height block.
    std::vector<FileState> const finalFiles = bankFiles(tiles);
    for (size_t i = 0; i < finalFiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(compareBlocks(original[i].bytes, finalFiles[i].bytes).onlyHeightsDiffer);
    }
    closeEditor();
}

// The order a user follows: a stroke, the button released, then Enter. The save
// comes frames after the last edit and writes the heights the editor shows.
TEST_F(EditorEndToEndTest, EnterAfterAReleasedStrokeSavesTheRaisedHeights)
{
    startEditor();
    auto const looksDown = [this](Capture const& s) { return looksDownOnClickedTile(s); };
    ASSERT_NO_FATAL_FAILURE(editLookingDownOnClickedTile("stroke"));
    std::vector<FileState> const beforeStroke = bankFiles(tiles);
    std::string const clickedPath = bankPathOf(clickedSector);
    std::string const beforeRaise = testsupport::readFile(clickedPath);

    // The stroke: the left button held until the raised terrain hides most of the
    // ring, which lies half a unit above the ground as it was. Enter's release
    // above reaches the editor before the button's press.
    int const ringBefore = session->capture().count(0, 100, 1600, 800, ringBlue);
    ASSERT_GT(ringBefore, 50);
    session->input.mouseDown(buttonLeft);
    Capture last;
    bool const raised = session->waitFor(
        [&](Capture const& s) { return s.count(0, 100, 1600, 800, ringBlue) < ringBefore / 2; }, 60, &last);
    session->input.mouseUp(buttonLeft);
    ASSERT_TRUE(raised) << saveForLooking(last, "stroke-not-shown");

    // The frames that show the camera look away and back took in the release. Back
    // over the disk, the pick lies on it and the third overlay line names its height.
    ASSERT_NO_FATAL_FAILURE(lookAwayAndBack(looksDown, "released"));
    EXPECT_EQ(testsupport::readFile(clickedPath), beforeRaise) << "nothing is written before Enter";
    Capture const shown = session->capture();
    std::optional<glm::vec3> const hit = overlayPoint(overlayReader(), shown, 2, "");
    ASSERT_TRUE(hit) << saveForLooking(shown, "no-hit-line");

    session->input.keyDown(keyReturn);
    bool const saved = waitForChange(clickedPath, beforeRaise, 60);
    session->input.keyUp(keyReturn);
    ASSERT_TRUE(saved) << "Enter after the stroke saved nothing";
    BrushMark const raise = compareBlocks(beforeRaise, settledBytes(clickedPath));
    expectRaisedDisk(raise);
    // The pick's height comes from the samples within a cell's diagonal of it: all raised.
    glm::vec2 const diskCentre = glm::vec2(apptest::originX(clickedSector), apptest::originZ(clickedSector))
        + 3.0f * raise.centre;
    float const fromCentre = glm::distance(glm::vec2(hit->x, hit->z), diskCentre);
    EXPECT_LT(fromCentre + 3.0f * std::sqrt(2.0f), raise.nearestUnchanged)
        << "the pick lies off the raised disk, " << fromCentre << " from its middle";
    EXPECT_EQ(ground + raise.step, hit->y)
        << "the file holds the heights the editor showed: " << hit->x << " " << hit->y << " " << hit->z;
    EXPECT_EQ(changedFiles(beforeStroke, bankFiles(tiles)), 1) << "the brush lies inside one sector";
    closeEditor();
}

// With a short picking reach, a stroke right beside a border changes both
// sectors under the ring, and every shared edge sample keeps equal copies in the
// two bank files.
TEST_F(EditorEndToEndTest, StrokeBesideABorderWithAShortRaycastSizeKeepsSharedEdgeCopiesEqual)
{
    workDir.writeFile("settings.ini", "[paths]\npath to quenzo = data\nraycast size = 192\n");
    startEditor();
    SectorGridIndex const west { 0, 2, 0, 7 }; // world x 384 to 1152, an odd row
    SectorGridIndex const east { 0, 2, 1, 7 }; // world x 1152 to 1920
    std::string const westPath = bankPathOf(west);
    std::string const eastPath = bankPathOf(east);

    // Pixel (1185, 272) is map (385, 6016): the camera lands 3 world units east of
    // the border, in the middle of the row. Looking down, the ring lies across it.
    ASSERT_NO_FATAL_FAILURE(clickIntoEditMode({ 1185, 272 }, "border"));
    ASSERT_NO_FATAL_FAILURE(lookStraightDown([](Capture const& s) { return ringRows(s) > 220; }, "border"));

    std::string const westBefore = testsupport::readFile(westPath);
    std::string const eastBefore = testsupport::readFile(eastPath);
    // Held until a save shows the stroke: a busy machine can stretch one frame past
    // any fixed hold.
    session->input.mouseDown(buttonLeft);
    session->input.keyDown(keyReturn);
    bool const saved = waitForChange(eastPath, eastBefore, 60);
    session->input.mouseUp(buttonLeft);
    session->input.keyUp(keyReturn);
    ASSERT_TRUE(saved) << "Enter saved nothing";
    EXPECT_TRUE(waitForChange(westPath, westBefore, 5)) << "the sector west of the border did not change";
    closeEditor();

    // West's column 256 holds the copies of east's column 0.
    std::string const westAfter = testsupport::readFile(westPath);
    std::string const eastAfter = testsupport::readFile(eastPath);
    size_t const westBlock = heightBlockStart(westAfter);
    size_t const eastBlock = heightBlockStart(eastAfter);
    ASSERT_NE(westBlock, std::string::npos);
    ASSERT_NE(eastBlock, std::string::npos);
    int apart = 0;
    int raised = 0;
    for (int row = 0; row < 257; ++row) {
        float const westCopy = sampleAt(westAfter, westBlock, row * 257 + 256);
        float const eastCopy = sampleAt(eastAfter, eastBlock, row * 257);
        apart += westCopy != eastCopy;
        raised += eastCopy != ground;
    }
    EXPECT_EQ(apart, 0) << "shared edge samples apart in the files";
    EXPECT_GT(raised, 5) << "the stroke did not reach the border";
}

} // namespace
