// The window viewer's command line: "/output [all | n]" (or "-output").
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

// Output to duplicate; any negative value means all outputs.
extern INT SingleOutput;

// Arguments after the program name. Fills SingleOutput; false when the usage
// must be shown instead of running.
bool ParseCommandLine(const std::vector<std::wstring>& Arguments);

// The "Proper usage" box.
void ShowUsage();
// The same text as lines on `stream`, for when there is no desktop to show
// the box on.
void PrintUsage(std::FILE* stream);
