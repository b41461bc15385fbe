#pragma once

// The editor keeps the common texture table until the process ends; a test or a
// benchmark that fills it releases it again: each GL texture and each name buffer
// once, however many pairs share them, and leaves the table empty.
namespace testsupport {

void releaseCommonTextures();

} // namespace testsupport
