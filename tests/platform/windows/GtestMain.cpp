/*
 * Hands the command line to the shared runner and returns its result as the exit code.
 */
#include "WindowsTestMain.h"

int main(int argc, char** argv) {
    return RunWindowsTests(argc, argv);
}
