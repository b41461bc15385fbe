#include "tests/support/EditorProcess.h"

#include <cstdlib>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempWorkDir.h"

namespace testsupport {

namespace {

// This process's environment with DISPLAY set to `display` (removed when empty),
// and the editor's leak check turned off: the editor destroys its GL context at
// shutdown and the GL driver is unloaded before the exit-time leak check, whose
// reports of the driver's own leaks then name no library that a suppression could
// match. The in-process tests catch leaks of the editor's code; here the
// sanitizers still stop on every error.
std::vector<std::string> editorEnvironment(std::string const& display)
{
    std::vector<std::string> environment = currentEnvironment({ "DISPLAY", "ASAN_OPTIONS" });
    char const* const asanOptions = std::getenv("ASAN_OPTIONS");
    environment.push_back("ASAN_OPTIONS=" + (asanOptions ? std::string(asanOptions) + ":" : "") + "detect_leaks=0");
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    return environment;
}

} // namespace

EditorProcess::EditorProcess(std::string const& workDir, std::string const& display)
    : pid(-1)
    , exited(false)
    , exitStatus(0)
    , outPath(workDir + "/editor.stdout")
    , errPath(workDir + "/editor.stderr")
{
    ChildCommand editor;
    editor.arguments = { EDITOR_BINARY };
    editor.environment = editorEnvironment(display);
    editor.workDir = workDir;
    editor.outputPath = outPath;
    editor.errorPath = errPath;
    pid = startChild(editor);
}

EditorProcess::~EditorProcess()
{
    if (!exited)
        stopChild(pid, SIGKILL);
}

bool EditorProcess::running()
{
    int status = 0;
    return started() && !waitForExit(0, status);
}

bool EditorProcess::waitForExit(double seconds, int& status)
{
    exited = exited || waitForChild(pid, seconds, exitStatus);
    status = exitStatus;
    return exited;
}

std::string EditorProcess::standardOutput() const
{
    return readFile(outPath);
}

std::string EditorProcess::standardError() const
{
    return readFile(errPath);
}

} // namespace testsupport
