// A crash must fail a test run. Disabled so that ctest never runs it:
// scripts/test-windows runs it on its own and requires the run to fail.
#include <gtest/gtest.h>

#ifdef _WIN32  // only wine can turn a crash into status 0; elsewhere a signal ends the run
TEST(CrashTrap, DISABLED_NullWriteFailsTheRun) {
    volatile int* p = nullptr;
    *p = 1;
}
#endif
