// The Win32 form's window classes and control identifiers, shared with the
// tools that look at a running form from outside.
#pragma once

constexpr wchar_t FormClassName[] = L"VelmarSkyriftMainUnitFrm";
constexpr wchar_t PanelClassName[] = L"VelmarSkyriftViewerPanel";

// In tab order; the labels last.
enum TFormControlId : int {
    IdStart = 101,
    IdMemo,
    IdViewer,
    IdStop,
    IdDupAllOutputs,
    IdOutput,
    IdOutputUpDown,
    IdViewerLabel,
    IdReportLabel,
    IdOutputLabel,
};
