// Where the form's controls sit for a given client size. The design places
// are at 96 pixels per inch for a client area of 854 x 322; the viewer panel,
// anchored on all four sides, alone grows and shrinks; the controls and
// labels anchored top and right keep their distance to the right edge; the
// viewer label stays at the top left.
#pragma once

struct TControlPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TControlPlace&) const = default;
};

struct TLabelPlace {
    int Left = 0;
    int Top = 0;

    bool operator==(const TLabelPlace&) const = default;
};

struct TFormLayout {
    static constexpr int DesignWidth = 854;
    static constexpr int DesignHeight = 322;

    TControlPlace Start;
    TControlPlace Memo;
    TControlPlace Viewer;
    TControlPlace Stop;
    TControlPlace DupAllOutputs;
    TControlPlace Output;
    TLabelPlace ViewerLabel;
    TLabelPlace ReportLabel;
    TLabelPlace OutputLabel;
};

TFormLayout LayOutForm(int ClientWidth, int ClientHeight);
