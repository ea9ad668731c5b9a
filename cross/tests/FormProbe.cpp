// Runs FormViewer.exe and drives it from beside it, as a user would: the form
// (class, caption, client size, its controls where the layout puts them, with
// their kinds, texts, states and font, in tab order), its colours read back
// from the screen, the controls' places after a resize and while minimised,
// then Start. On a runtime without occlusion notices (Wine) the set-up stops
// at that registration, so the box must carry that step's text with the very
// code the runtime returns for it, which the probe asks the runtime for
// itself. After the box the progress list must hold its line and Stop must
// bring the form back to idle; the same with one output, whose number past
// the range is taken as 15; closing the form must end the program with exit
// code 0.
//
//   FormProbe.exe run <FormViewer.exe> [screenshot.bmp]
//   FormProbe.exe refused <FormViewer.exe>
//
// "refused" expects a runtime that reports a Windows older than 8: the box
// "Required Windows 8 or higher", then the program ends with exit code 0.
// Exit code 0 when everything matched.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FormControlIds.h"
#include "FormLayout.h"
#include "ProbeSupport.h"

namespace {

constexpr wchar_t FormCaption[] = L"Velmar Skyrift";
constexpr wchar_t BoxClass[] = L"#32770";
constexpr DWORD WaitMs = 60000;

int Failures = 0;

void Fail(const std::string& What) {
    std::printf("FormProbe: FAIL: %s\n", What.c_str());
    ++Failures;
}

void Expect(bool Holds, const std::string& What) {
    if (!Holds) Fail(What);
}

// Polls until `Done` holds or the wait is over.
bool WaitFor(const std::function<bool()>& Done) {
    for (DWORD Waited = 0; Waited < WaitMs; Waited += 50) {
        if (Done()) return true;
        Sleep(50);
    }
    return Done();
}

DWORD ProcessOf(HWND Window) {
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    return Process;
}

// A box of the given process with the given caption.
HWND FindBox(DWORD Process, const wchar_t* Caption) {
    for (HWND Box = FindWindowExW(nullptr, nullptr, BoxClass, Caption); Box != nullptr;
         Box = FindWindowExW(nullptr, Box, BoxClass, Caption)) {
        if (ProcessOf(Box) == Process && IsWindowVisible(Box)) return Box;
    }
    return nullptr;
}

void PressOk(HWND Box) { PostMessageW(Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

class TFormProcess {
public:
    explicit TFormProcess(const std::wstring& Program) {
        STARTUPINFOW Startup{};
        Startup.cb = sizeof(Startup);
        std::wstring CommandLine = L"\"" + Program + L"\"";
        if (CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &Startup, &Info)) {
            CloseHandle(Info.hThread);
        } else {
            Info = PROCESS_INFORMATION{};
        }
    }
    // A program that did not end when it should have is not left behind.
    ~TFormProcess() {
        if (Info.hProcess == nullptr) return;
        if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Info.hProcess, 3);
        CloseHandle(Info.hProcess);
    }
    TFormProcess(const TFormProcess&) = delete;
    TFormProcess& operator=(const TFormProcess&) = delete;

    bool Started() const { return Info.hProcess != nullptr; }
    DWORD Id() const { return Info.dwProcessId; }

    // The exit code, or -1 when the program has not ended within the wait.
    long ExitCode() const {
        if (WaitForSingleObject(Info.hProcess, WaitMs) != WAIT_OBJECT_0) return -1;
        DWORD Code = 0;
        GetExitCodeProcess(Info.hProcess, &Code);
        return long(Code);
    }

private:
    PROCESS_INFORMATION Info{};
};

TControlPlace PlaceInClient(HWND Form, HWND Control) {
    RECT Frame{};
    GetWindowRect(Control, &Frame);
    MapWindowPoints(nullptr, Form, reinterpret_cast<POINT*>(&Frame), 2);
    return TControlPlace{Frame.left, Frame.top, Frame.right - Frame.left, Frame.bottom - Frame.top};
}

std::string Describe(const TControlPlace& P) {
    char Text[64];
    std::snprintf(Text, sizeof(Text), "%d, %d, %d x %d", P.Left, P.Top, P.Width, P.Height);
    return Text;
}

struct TControlCheck {
    const char* Name;
    int Id;
    const wchar_t* Class;
    const wchar_t* Text;  // null: not checked
    TControlPlace Place;
    bool Enabled;
};

void CheckControls(HWND Form) {
    RECT Client{};
    GetClientRect(Form, &Client);
    const TFormLayout Layout = LayOutForm(Client.right, Client.bottom);
    const TControlCheck Controls[] = {
        {"btStart", IdStart, L"Button", L"Start", Layout.Start, true},
        {"Memo", IdMemo, L"Edit", L"", Layout.Memo, true},
        {"pnViewer", IdViewer, PanelClassName, nullptr, Layout.Viewer, true},
        {"btStop", IdStop, L"Button", L"Stop", Layout.Stop, false},
        {"chkDupAllOutputs", IdDupAllOutputs, L"Button", L"Duplicate All Outputs", Layout.DupAllOutputs, true},
    };
    for (const TControlCheck& C : Controls) {
        const HWND Control = GetDlgItem(Form, C.Id);
        if (Control == nullptr) {
            Fail(std::string(C.Name) + " is missing");
            continue;
        }
        const TControlPlace Place = PlaceInClient(Form, Control);
        std::printf("FormProbe: %s at %s\n", C.Name, Describe(Place).c_str());
        Expect(Place == C.Place, std::string(C.Name) + " is not at " + Describe(C.Place));
        Expect(_wcsicmp(ClassOf(Control).c_str(), C.Class) == 0, std::string(C.Name) + " is not a " + Narrow(C.Class));
        if (C.Text != nullptr) Expect(WindowText(Control) == C.Text, std::string(C.Name) + "'s text differs");
        Expect((IsWindowEnabled(Control) != FALSE) == C.Enabled,
               std::string(C.Name) + (C.Enabled ? " is disabled" : " is enabled"));

    }

    const HWND Memo = GetDlgItem(Form, IdMemo);
    const LONG MemoStyle = GetWindowLongW(Memo, GWL_STYLE);
    const LONG MemoNeeds = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL;
    Expect((MemoStyle & MemoNeeds) == MemoNeeds, "Memo is not a read-only multi-line edit with both scroll bars");
    Expect(SendMessageW(GetDlgItem(Form, IdDupAllOutputs), BM_GETCHECK, 0, 0) == BST_CHECKED,
           "chkDupAllOutputs is not checked");

    // The spin edit: an edit and its up-down control share its place.
    const HWND Edit = GetDlgItem(Form, IdOutput);
    const HWND Arrows = GetDlgItem(Form, IdOutputUpDown);
    if (Edit == nullptr || Arrows == nullptr) {
        Fail("spnOutput is missing");
    } else {
        const TControlPlace EditPlace = PlaceInClient(Form, Edit);
        const TControlPlace ArrowsPlace = PlaceInClient(Form, Arrows);
        const TControlPlace Whole{EditPlace.Left, EditPlace.Top, ArrowsPlace.Left + ArrowsPlace.Width - EditPlace.Left,
                                  EditPlace.Height};
        std::printf("FormProbe: spnOutput at %s\n", Describe(Whole).c_str());
        Expect(Whole == Layout.Output && ArrowsPlace.Top == EditPlace.Top, "spnOutput is not at " + Describe(Layout.Output));
        Expect(_wcsicmp(ClassOf(Arrows).c_str(), UPDOWN_CLASSW) == 0, "spnOutput has no up-down control");
        Expect(WindowText(Edit) == L"0", "spnOutput does not start at 0");
        // The range as one value: pointers do not cross processes.
        const LRESULT Range = SendMessageW(Arrows, UDM_GETRANGE, 0, 0);
        Expect(HIWORD(Range) == 0 && LOWORD(Range) == 15, "spnOutput's range is not 0 to 15");
        Expect(!IsWindowEnabled(Edit) && !IsWindowEnabled(Arrows), "spnOutput is enabled");
    }

    const struct {
        int Id;
        const wchar_t* Text;
        TLabelPlace Place;
    } Labels[] = {{IdViewerLabel, L"Viewer:", Layout.ViewerLabel},
                  {IdReportLabel, L"Progress report:", Layout.ReportLabel},
                  {IdOutputLabel, L"Output:", Layout.OutputLabel}};
    // Another process's font cannot be asked about; the labels, sized to
    // their text, show which one the form measured with.
    const HFONT Tahoma = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    const HDC Screen = GetDC(nullptr);
    const HGDIOBJ Former = SelectObject(Screen, Tahoma);
    wchar_t Face[LF_FACESIZE] = {};
    GetTextFaceW(Screen, int(std::size(Face)), Face);
    std::printf("FormProbe: Tahoma is drawn with \"%s\"\n", Narrow(Face).c_str());
    Expect(std::wstring(Face) == L"Tahoma", "the runtime has no Tahoma, so the font check proves nothing");
    for (const auto& L : Labels) {
        const HWND Label = GetDlgItem(Form, L.Id);
        const TControlPlace Place = PlaceInClient(Form, Label);
        Expect(Label != nullptr && WindowText(Label) == L.Text && Place.Left == L.Place.Left && Place.Top == L.Place.Top,
               "the label \"" + Narrow(L.Text) + "\" is missing or misplaced");
        SIZE Extent{};
        GetTextExtentPoint32W(Screen, L.Text, int(std::wcslen(L.Text)), &Extent);
        std::printf("FormProbe: label \"%s\" %d x %d, Tahoma -11 text %ld x %ld\n", Narrow(L.Text).c_str(),
                    Place.Width, Place.Height, Extent.cx, Extent.cy);
        Expect(Place.Width == Extent.cx && Place.Height == Extent.cy,
               "the label \"" + Narrow(L.Text) + "\" is not sized for Tahoma, height -11");
    }
    SelectObject(Screen, Former);
    ReleaseDC(nullptr, Screen);
    DeleteObject(Tahoma);

    // Tab order: the controls that take input, in the order of the form's table.
    std::vector<int> Order;
    for (HWND Child = GetWindow(GetDlgItem(Form, IdStart), GW_HWNDFIRST); Child != nullptr;
         Child = GetWindow(Child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(Child, GWL_STYLE) & WS_TABSTOP) != 0) Order.push_back(GetDlgCtrlID(Child));
    }
    Expect(Order == std::vector<int>{IdStart, IdMemo, IdViewer, IdStop, IdDupAllOutputs, IdOutput},
           "the tab order differs");
}

// Reads the form's client area back from the screen; saved as a bitmap file
// when a path is given.
void CheckColours(HWND Form, const wchar_t* ScreenshotPath) {
    RECT Client{};
    GetClientRect(Form, &Client);
    POINT Origin{0, 0};
    ClientToScreen(Form, &Origin);
    const int Width = Client.right;
    const int Height = Client.bottom;

    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = -Height;  // top row first
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    const HDC Screen = GetDC(nullptr);
    const HDC Memory = CreateCompatibleDC(Screen);
    const HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (Bitmap == nullptr || Bits == nullptr) {
        Fail("no bitmap to read the screen into");
        DeleteDC(Memory);
        ReleaseDC(nullptr, Screen);
        return;
    }
    const HGDIOBJ Former = SelectObject(Memory, Bitmap);
    BitBlt(Memory, 0, 0, Width, Height, Screen, Origin.x, Origin.y, SRCCOPY);
    GdiFlush();
    const auto* Pixels = static_cast<const DWORD*>(Bits);
    const auto PixelAt = [&](int X, int Y) { return Pixels[size_t(Y) * size_t(Width) + size_t(X)] & 0xFFFFFF; };

    // The form's face, where no control sits.
    const COLORREF Face = GetSysColor(COLOR_BTNFACE);
    const DWORD FacePixel = (DWORD(GetRValue(Face)) << 16) | (DWORD(GetGValue(Face)) << 8) | GetBValue(Face);
    const POINT Background[] = {{4, 4}, {8, 200}, {526, 150}, {Width - 10, Height - 4}, {540, 320}};
    for (const POINT P : Background) {
        char What[96];
        std::snprintf(What, sizeof(What), "the pixel at %ld, %ld is %06lX, not the face colour %06lX", P.x, P.y,
                      static_cast<unsigned long>(PixelAt(P.x, P.y)), static_cast<unsigned long>(FacePixel));
        Expect(PixelAt(P.x, P.y) == FacePixel, What);
    }
    // Text is drawn: the labels' and buttons' places hold darker pixels.
    const auto HasInk = [&](const TControlPlace& Place) {
        for (int Y = Place.Top; Y < Place.Top + Place.Height && Y < Height; ++Y) {
            for (int X = Place.Left; X < Place.Left + Place.Width && X < Width; ++X) {
                if ((PixelAt(X, Y) & 0xFF) < 0x60) return true;
            }
        }
        return false;
    };
    const TFormLayout Layout = LayOutForm(Width, Height);
    Expect(HasInk(TControlPlace{Layout.ViewerLabel.Left, Layout.ViewerLabel.Top, 40, 12}), "no text at \"Viewer:\"");
    Expect(HasInk(Layout.Start), "no caption on btStart");

    if (ScreenshotPath != nullptr) {
        // Opaque: the screen leaves the fourth byte clear.
        auto* Opaque = static_cast<DWORD*>(Bits);
        for (size_t I = 0; I < size_t(Width) * size_t(Height); ++I) Opaque[I] |= 0xFF000000u;
        BITMAPFILEHEADER File{};
        File.bfType = 0x4D42;
        File.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        const DWORD ImageBytes = DWORD(Width) * DWORD(Height) * 4;
        File.bfSize = File.bfOffBits + ImageBytes;
        const HANDLE Out =
            CreateFileW(ScreenshotPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD Written = 0;
        const bool Saved = Out != INVALID_HANDLE_VALUE && WriteFile(Out, &File, sizeof(File), &Written, nullptr) &&
                           WriteFile(Out, &Info.bmiHeader, sizeof(Info.bmiHeader), &Written, nullptr) &&
                           WriteFile(Out, Bits, ImageBytes, &Written, nullptr);
        if (Out != INVALID_HANDLE_VALUE) CloseHandle(Out);
        Expect(Saved, "the screenshot could not be written");
    }
    SelectObject(Memory, Former);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
}

// The progress list's lines after its first, empty one.
std::vector<std::wstring> ReportLines(HWND Form) {
    const std::wstring Text = WindowText(GetDlgItem(Form, IdMemo));
    std::vector<std::wstring> Lines;
    size_t Start = 0;
    for (size_t End; (End = Text.find(L"\r\n", Start)) != std::wstring::npos; Start = End + 2) {
        Lines.push_back(Text.substr(Start, End - Start));
    }
    Lines.push_back(Text.substr(Start));
    if (Lines.front().empty()) {
        Lines.erase(Lines.begin());
    } else {
        Fail("the progress list does not start with an empty line");
    }
    return Lines;
}

void Click(HWND Form, int Id) { PostMessageW(GetDlgItem(Form, Id), BM_CLICK, 0, 0); }

// Start, the runtime's refusal box with the failure table's text, OK, then
// Stop, which brings the form back to idle: the run ended on its error, and
// the form shows it running until Stop.
void StartUntilRefusedAndStop(HWND Form, DWORD Process) {
    Click(Form, IdStart);
    HWND Box = nullptr;
    WaitFor([&] { return (Box = FindBox(Process, L"Error")) != nullptr; });
    if (Box == nullptr) {
        Fail("no box titled \"Error\" appeared after Start");
    } else {
        const std::wstring Message = BoxMessage(Box);
        std::printf("FormProbe: box \"%s\"\n", Narrow(Message).c_str());
        HRESULT Registration = S_OK;
        if (!OcclusionRegistrationResult(GetDlgItem(Form, IdViewer), Registration)) {
            Fail("no DXGI factory to ask about occlusion registration");
        } else if (SUCCEEDED(Registration)) {
            Fail("this runtime registers occlusion windows, so the box comes from a later step");
        } else {
            std::printf("FormProbe: the runtime's registration gives %08lX\n",
                        static_cast<unsigned long>(Registration));
            Expect(Message == OcclusionFailureText(Registration),
                   "the box's text is not the failure table's text for that code");
        }
        Expect(!IsWindowEnabled(GetDlgItem(Form, IdStart)) && IsWindowEnabled(GetDlgItem(Form, IdStop)),
               "the form does not show a run");
        PressOk(Box);
    }

    Click(Form, IdStop);
    Expect(WaitFor([&] {
               return IsWindowEnabled(GetDlgItem(Form, IdStart)) && !IsWindowEnabled(GetDlgItem(Form, IdStop));
           }),
           "Stop did not bring the form back to idle");
}

void ExpectLines(HWND Form, const std::vector<std::wstring>& Expected) {
    const std::vector<std::wstring> Lines = ReportLines(Form);
    for (const std::wstring& Line : Lines) std::printf("FormProbe: line \"%s\"\n", Narrow(Line).c_str());
    Expect(Lines == Expected, "the progress list differs");
}

int RunTheForm(const std::wstring& Program, const wchar_t* ScreenshotPath) {
    TFormProcess Process(Program);
    if (!Process.Started()) {
        Fail("FormViewer.exe could not be started");
        return 1;
    }
    HWND Form = nullptr;
    WaitFor([&] {
        Form = FindWindowW(FormClassName, nullptr);
        return Form != nullptr && IsWindowVisible(Form) && ProcessOf(Form) == Process.Id();
    });
    if (Form == nullptr) {
        Fail("no form of class VelmarSkyriftMainUnitFrm appeared");
        return 1;
    }

    std::printf("FormProbe: form \"%s\"\n", Narrow(WindowText(Form)).c_str());
    Expect(WindowText(Form) == FormCaption, "the caption is not \"Velmar Skyrift\"");
    RECT Client{};
    GetClientRect(Form, &Client);
    std::printf("FormProbe: client area %ld x %ld\n", Client.right, Client.bottom);
    Expect(Client.right == TFormLayout::DesignWidth && Client.bottom == TFormLayout::DesignHeight,
           "the client area is not 854 x 322");
    CheckControls(Form);
    // Drawn once the form has processed its first paint.
    SendMessageW(Form, WM_NULL, 0, 0);
    Sleep(500);
    CheckColours(Form, ScreenshotPath);

    // Only the panel grows; the controls on the right keep their distance to
    // the right edge.
    RECT Frame{};
    GetWindowRect(Form, &Frame);
    SetWindowPos(Form, nullptr, 0, 0, Frame.right - Frame.left + 150, Frame.bottom - Frame.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(Form, &Client);
    std::printf("FormProbe: resized to a client area of %ld x %ld\n", Client.right, Client.bottom);
    Expect(Client.right == TFormLayout::DesignWidth + 150 && Client.bottom == TFormLayout::DesignHeight + 60,
           "the form did not take the new size");
    CheckControls(Form);

    // Minimised, the controls keep their places; restored, they are as before.
    const TControlPlace PanelBefore = PlaceInClient(Form, GetDlgItem(Form, IdViewer));
    ShowWindowAsync(Form, SW_MINIMIZE);
    Expect(WaitFor([&] { return IsIconic(Form) != FALSE; }), "the form did not minimise");
    SendMessageW(Form, WM_NULL, 0, 0);
    RECT Panel{};
    GetClientRect(GetDlgItem(Form, IdViewer), &Panel);
    std::printf("FormProbe: minimised, the panel is %ld x %ld\n", Panel.right, Panel.bottom);
    Expect(Panel.right == PanelBefore.Width && Panel.bottom == PanelBefore.Height,
           "the panel did not keep its size while minimised");
    ShowWindowAsync(Form, SW_RESTORE);
    Expect(WaitFor([&] { return IsIconic(Form) == FALSE; }), "the form was not restored");
    SendMessageW(Form, WM_NULL, 0, 0);
    CheckControls(Form);

    // All outputs; the run ends on the runtime's refusal.
    StartUntilRefusedAndStop(Form, Process.Id());
    ExpectLines(Form, {L"Output Thread Started"});

    // One output: unchecking the box enables the output number; a number past
    // its range is taken as its largest and shown so.
    Click(Form, IdDupAllOutputs);
    const HWND Edit = GetDlgItem(Form, IdOutput);
    Expect(WaitFor([&] { return IsWindowEnabled(Edit) && IsWindowEnabled(GetDlgItem(Form, IdOutputUpDown)); }),
           "unchecking chkDupAllOutputs did not enable spnOutput");
    SendMessageW(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"99"));
    StartUntilRefusedAndStop(Form, Process.Id());
    std::printf("FormProbe: spnOutput shows \"%s\" after Start with 99\n", Narrow(WindowText(Edit)).c_str());
    Expect(WindowText(Edit) == L"15", "spnOutput does not show 15 after Start with 99");
    ExpectLines(Form, {L"Output Thread Started", L"Output Thread Started"});
    Click(Form, IdDupAllOutputs);
    Expect(WaitFor([&] { return !IsWindowEnabled(Edit); }), "checking chkDupAllOutputs did not disable spnOutput");
    Expect(FindBox(Process.Id(), nullptr) == nullptr, "another box is open");

    PostMessageW(Form, WM_CLOSE, 0, 0);
    const long ExitCode = Process.ExitCode();
    std::printf("FormProbe: FormViewer.exe ended with exit code %ld\n", ExitCode);
    Expect(ExitCode == 0, "FormViewer.exe did not end with exit code 0 after its form was closed");
    return Failures == 0 ? 0 : 1;
}

int RefusedOnAnOldWindows(const std::wstring& Program) {
    TFormProcess Process(Program);
    if (!Process.Started()) {
        Fail("FormViewer.exe could not be started");
        return 1;
    }
    HWND Box = nullptr;
    WaitFor([&] { return (Box = FindBox(Process.Id(), FormCaption)) != nullptr; });
    if (Box == nullptr) {
        Fail("no box titled \"Velmar Skyrift\" appeared");
        return 1;
    }
    const std::wstring Message = BoxMessage(Box);
    std::printf("FormProbe: box \"%s\"\n", Narrow(Message).c_str());
    Expect(Message == L"Required Windows 8 or higher", "the box's text is not \"Required Windows 8 or higher\"");
    PressOk(Box);
    const long ExitCode = Process.ExitCode();
    std::printf("FormProbe: FormViewer.exe ended with exit code %ld\n", ExitCode);
    Expect(ExitCode == 0, "FormViewer.exe did not end by itself with exit code 0");
    return Failures == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"run") return RunTheForm(argv[2], argc > 3 ? argv[3] : nullptr);
    if (argc == 3 && std::wstring(argv[1]) == L"refused") return RefusedOnAnOldWindows(argv[2]);
    std::printf("usage: FormProbe.exe run <FormViewer.exe> [screenshot.bmp] | refused <FormViewer.exe>\n");
    return 2;
}
