// How the desktop knows the form viewer's windows: the class shared with the
// window viewer (WM_CLASS on X11: the program's name and "VelmarSkyrift"),
// its desktop entry, and the programs' icon.
#pragma once

#include <QApplication>

// Before the first window exists: the toolkit reads the class once.
void SetApplicationIdentity(QApplication& Application);
