/*
 * Fills the static Options members from settings.ini, one line at a time. Each line loses its
 * carriage return, skips section headers, and has blanks removed before it is split at '=' and
 * matched by key. The defaults defined here stay for any key that never appears.
 */
#include "gamedata/Options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

int Options::preLoadTerrainTexture = 0;
int Options::reduceTerrainTextureByHalf = 1;
int Options::preLoadHeightmap = 1;
// A level placed in "data" beside "settings.ini" opens without any settings.
std::string Options::path = "data";
int Options::raycastSize = 512;

namespace {

char const* const settingsFileName = "settings.ini";

// Sign and leading digits, as the usual string-to-int conversion reads them;
// false when there are no digits or the number does not fit an int.
bool parseLeadingInt(std::string const& text, int& value)
{
    // A lone sign fails the check below because no digit follows it. Trailing text is ignored, so
    // "12abc" gives 12.
    size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (digits >= text.size() || text[digits] < '0' || text[digits] > '9')
        return false;
    errno = 0;
    long parsed = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, "3000000000" fits long but is refused here. ERANGE covers
    // numbers too large even for long.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void assignInt(int& member, std::vector<std::string> const& fields)
{
    // Only the second field counts, so "raycastsize=5=6" sets 5. An empty value such as
    // "raycastsize=" fails to parse.
    if (fields.size() >= 2)
        parseLeadingInt(fields[1], member);
}

std::string withoutBlanks(std::string const& line)
{
    std::string kept;
    for (char c : line)
        if (c != ' ' && c != '\t')
            kept += c;
    return kept;
}

void applyLine(std::string const& line)
{
    if (!line.empty() && line[0] == '[')
        return;
    // Without blanks, "raycast size = 512" matches "raycastsize". Keys must still match in case.
    std::string const compact = withoutBlanks(line);
    if (compact.empty())
        return;
    std::vector<std::string> const fields = split(compact, '=');
    // split always returns at least one field, so fields[0] exists.
    std::string const& key = fields[0];
    if (key == "loadterraintexturesatstart")
        assignInt(Options::preLoadTerrainTexture, fields);
    else if (key == "reduceterraintexturebyhalf")
        assignInt(Options::reduceTerrainTextureByHalf, fields);
    else if (key == "loadheightmapatstart")
        assignInt(Options::preLoadHeightmap, fields);
    else if (key == "pathtoquenzo") {
        // The path is taken with its blanks removed like the rest of the line.
        if (fields.size() >= 2)
            Options::path = fields[1];
    } else if (key == "raycastsize")
        assignInt(Options::raycastSize, fields);
}

} // namespace

void Options::Load()
{
    std::ifstream file(settingsFileName);
    if (!file)
        return;
    std::string line;
    while (std::getline(file, line)) {
        // A carriage return before the line feed belongs to the line ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        applyLine(line);
    }
}

std::vector<std::string> split(std::string const& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // "a==b" gives "a", "", "b".
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        fields.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}
