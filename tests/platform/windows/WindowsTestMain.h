#pragma once

// Runs the program's GoogleTest cases. Output goes out with bare line feeds, so CTest, which lists
// the cases through wine, reads the names as printed.
int RunWindowsTests(int argc, char** argv);
