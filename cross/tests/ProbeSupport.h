// What the probes share that look at a running program of ours from outside:
// window texts, the message of a box, and what the runtime answers to the
// occlusion registration with which both programs' set-up begins.
#pragma once

#include <windows.h>

#include <string>

// ASCII for the log; anything else as '?'.
std::string Narrow(const std::wstring& Text);

// The text of a window of any process, of any length (WM_GETTEXT, which an
// edit control answers with its current text).
std::wstring WindowText(HWND Window);

std::wstring ClassOf(HWND Window);

// The box's message: its static control with text (the icon has none).
std::wstring BoxMessage(HWND Box);

// What the runtime answers to RegisterOcclusionStatusWindow for `Window`;
// false when no DXGI factory can be made to ask.
bool OcclusionRegistrationResult(HWND Window, HRESULT& Result);

// The failure table's text for a refused registration.
std::wstring OcclusionFailureText(HRESULT Result);
