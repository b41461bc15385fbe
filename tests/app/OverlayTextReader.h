#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/EditorSession.h"

struct GLTtext;

namespace apptest {

// Reads the editor's overlay lines back from a capture of its window. Each
// candidate text is drawn here with the text renderer where the overlay's rows
// belong (every 32 pixels, at scale 1.5) on a GL context of the same size, and
// must light exactly the white pixels the capture shows, so a reading is either
// exact or none, and a row drawn elsewhere or at another size reads as nothing.
class OverlayTextReader {
public:
    OverlayTextReader();
    ~OverlayTextReader();
    OverlayTextReader(OverlayTextReader const&) = delete;
    OverlayTextReader& operator=(OverlayTextReader const&) = delete;

    // Overlay row `row` (0 at the top) as `label` followed by numbers as a stream
    // prints them, parted by spaces: the numbers' text; nothing when the row does
    // not read so.
    std::optional<std::string> readNumbers(testsupport::Capture const& screen, int row, std::string const& label);

private:
    // Whether the white pixels of `text` drawn in `row` match the capture's in the
    // columns whose centres lie from `fromX` to before `toX`.
    bool matches(testsupport::Capture const& screen, int row, std::string const& text, float fromX, float toX);
    float widthOf(std::string const& text);
    std::optional<std::string> read(testsupport::Capture const& screen, int row, std::string const& label);

    GLTtext* text;
    // Readings by label and the row's white pixels: a steady view shows the same
    // rows capture after capture.
    std::map<std::string, std::optional<std::string>> readings;
};

} // namespace apptest
