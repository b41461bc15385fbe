// The SanitizerCoverage callbacks behind testsupport::WorkCount, linked into the
// builds that instrument gamedata/ (CMakeLists.txt): the sanitizer build calls
// __sanitizer_cov_trace_pc at every basic block the readers enter, the fuzz build
// calls __sanitizer_cov_loadN at every load they make. This file is not
// instrumented itself. The readers run on one thread, so a plain count will do.
#include <cstdint>

extern "C" {

uint64_t editorWorkSteps = 0;

#ifdef EDITOR_WORK_TRACE_PC
void __sanitizer_cov_trace_pc()
{
    ++editorWorkSteps;
}
#endif

#ifdef EDITOR_WORK_TRACE_LOADS
void __sanitizer_cov_load1(uint8_t*)
{
    ++editorWorkSteps;
}
void __sanitizer_cov_load2(uint16_t*)
{
    ++editorWorkSteps;
}
void __sanitizer_cov_load4(uint32_t*)
{
    ++editorWorkSteps;
}
void __sanitizer_cov_load8(uint64_t*)
{
    ++editorWorkSteps;
}
void __sanitizer_cov_load16(__int128*)
{
    ++editorWorkSteps;
}
#endif

} // extern "C"
