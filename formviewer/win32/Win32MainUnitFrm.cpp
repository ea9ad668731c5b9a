#include "Win32MainUnitFrm.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>

#include "CommonUnit.h"
#include "FormControlIds.h"
#include "FormLayout.h"

namespace {

constexpr wchar_t FormCaption[] = L"Velmar Skyrift";

// A queued call: its lParam owns a TFormThreadCall.
constexpr UINT WM_FORM_THREAD_CALL = WM_APP + 1;

constexpr INT OutputNumberMin = 0;
constexpr INT OutputNumberMax = 15;

constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_APPWINDOW;

bool RegisterFormClasses(HINSTANCE Instance, WNDPROC FormProcedure) {
    WNDCLASSEXW Form{};
    Form.cbSize = sizeof(Form);
    Form.lpfnWndProc = FormProcedure;
    Form.hInstance = Instance;
    Form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    Form.lpszClassName = FormClassName;

    // The swap chain alone draws the panel: no background, no own painting.
    WNDCLASSEXW Panel{};
    Panel.cbSize = sizeof(Panel);
    Panel.lpfnWndProc = DefWindowProcW;
    Panel.hInstance = Instance;
    Panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Panel.lpszClassName = PanelClassName;
    return RegisterClassExW(&Form) != 0 && RegisterClassExW(&Panel) != 0;
}

HWND CreateControl(HWND Form, const wchar_t* Class, const wchar_t* Text, DWORD Style, DWORD ExStyle, int Id,
                   HFONT Font) {
    const HWND Control = CreateWindowExW(ExStyle, Class, Text, WS_CHILD | WS_VISIBLE | Style, 0, 0, 0, 0, Form,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr),
                                         nullptr);
    if (Control != nullptr) SendMessageW(Control, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    return Control;
}

void Place(HWND Control, const TControlPlace& Place) {
    MoveWindow(Control, Place.Left, Place.Top, Place.Width, Place.Height, TRUE);
}

// A label is as large as its text in the form's font.
void Place(HWND Label, const TLabelPlace& Place, HFONT Font) {
    wchar_t Text[64] = {};
    const int Length = GetWindowTextW(Label, Text, static_cast<int>(std::size(Text)));
    SIZE Extent{};
    if (const HDC Context = GetDC(Label)) {
        const HGDIOBJ Former = SelectObject(Context, Font);
        GetTextExtentPoint32W(Context, Text, Length, &Extent);
        SelectObject(Context, Former);
        ReleaseDC(Label, Context);
    }
    MoveWindow(Label, Place.Left, Place.Top, Extent.cx, Extent.cy, TRUE);
}

}  // namespace

TWin32MainUnitFrm::~TWin32MainUnitFrm() {
    Logic.FormDestroy();
    if (Form != nullptr) DestroyWindow(Form);
    if (Font != nullptr) DeleteObject(Font);
}

bool TWin32MainUnitFrm::Create() {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&Controls);
    if (!RegisterFormClasses(Instance, &FormWndProc)) {
        ClassifyFailure(nullptr, L"Failed to Register Window Class", L"Error", static_cast<HRESULT>(GetLastError()),
                        nullptr);
        return false;
    }

    // Tahoma 8 pt at 96 pixels per inch.
    Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");

    RECT Frame{0, 0, TFormLayout::DesignWidth, TFormLayout::DesignHeight};
    AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
    Form = CreateWindowExW(FormExStyle, FormClassName, FormCaption, FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           Frame.right - Frame.left, Frame.bottom - Frame.top, nullptr, nullptr, Instance, this);
    if (Form == nullptr || !CreateControls()) {
        ClassifyFailure(nullptr, L"CreateWindow error", L"Error", static_cast<HRESULT>(GetLastError()), nullptr);
        return false;
    }
    RECT Client{};
    GetClientRect(Form, &Client);
    PlaceControls(Client.right, Client.bottom);

    Logic.FormCreate();
    return true;
}

// In tab order; the labels, which take no input, last.
bool TWin32MainUnitFrm::CreateControls() {
    btStart = CreateControl(Form, WC_BUTTONW, L"Start", WS_TABSTOP | BS_PUSHBUTTON, 0, IdStart, Font);
    Memo = CreateControl(Form, WC_EDITW, L"",
                         WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL,
                         WS_EX_CLIENTEDGE, IdMemo, Font);
    pnViewer = CreateControl(Form, PanelClassName, L"", WS_TABSTOP | WS_CLIPSIBLINGS, 0, IdViewer, Font);
    btStop = CreateControl(Form, WC_BUTTONW, L"Stop", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, IdStop, Font);
    chkDupAllOutputs = CreateControl(Form, WC_BUTTONW, L"Duplicate All Outputs", WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                                     IdDupAllOutputs, Font);
    spnOutputEdit = CreateControl(Form, WC_EDITW, L"0", WS_TABSTOP | WS_DISABLED | ES_NUMBER, WS_EX_CLIENTEDGE,
                                  IdOutput, Font);
    spnOutputUpDown = CreateControl(Form, UPDOWN_CLASSW, L"",
                                    WS_DISABLED | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                                    IdOutputUpDown, Font);
    lblViewer = CreateControl(Form, WC_STATICW, L"Viewer:", SS_LEFT, 0, IdViewerLabel, Font);
    lblReport = CreateControl(Form, WC_STATICW, L"Progress report:", SS_LEFT, 0, IdReportLabel, Font);
    lblOutput = CreateControl(Form, WC_STATICW, L"Output:", SS_LEFT, 0, IdOutputLabel, Font);
    for (const HWND Control : {btStart, Memo, pnViewer, btStop, chkDupAllOutputs, spnOutputEdit, spnOutputUpDown,
                               lblViewer, lblReport, lblOutput}) {
        if (Control == nullptr) return false;
    }

    // Lines are only ever appended: no limit short of the control's own.
    SendMessageW(Memo, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(chkDupAllOutputs, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(spnOutputUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spnOutputEdit), 0);
    SendMessageW(spnOutputUpDown, UDM_SETRANGE32, OutputNumberMin, OutputNumberMax);
    SendMessageW(spnOutputUpDown, UDM_SETPOS32, 0, 0);
    return true;
}

void TWin32MainUnitFrm::Show(int ShowCommand) {
    ShowWindow(Form, ShowCommand);
    UpdateWindow(Form);
    SetFocus(btStart);
}

int TWin32MainUnitFrm::RunMessageLoop() {
    MSG Message{};
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the controls as in a dialog.
        if (Form != nullptr && IsDialogMessageW(Form, &Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return Message.message == WM_QUIT ? static_cast<int>(Message.wParam) : 0;
}

bool TWin32MainUnitFrm::IsAllOutputsChecked() const {
    return SendMessageW(chkDupAllOutputs, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TWin32MainUnitFrm::SetOutputNumberEnabled(bool Enabled) {
    EnableWindow(spnOutputEdit, Enabled);
    EnableWindow(spnOutputUpDown, Enabled);
}

INT TWin32MainUnitFrm::OutputNumber() {
    // The arrows know only numbers within the range; what was typed may lie
    // outside it: that is taken into the range, and the value used is shown.
    wchar_t Typed[16] = {};
    GetWindowTextW(spnOutputEdit, Typed, static_cast<int>(std::size(Typed)));
    wchar_t* End = nullptr;
    const long Number = std::wcstol(Typed, &End, 10);
    const INT Value = End == Typed ? static_cast<INT>(SendMessageW(spnOutputUpDown, UDM_GETPOS32, 0, 0))
                                   : static_cast<INT>(std::clamp<long>(Number, OutputNumberMin, OutputNumberMax));
    SendMessageW(spnOutputUpDown, UDM_SETPOS32, 0, Value);
    return Value;
}

void TWin32MainUnitFrm::AppendMemoLine(const std::wstring& Line) {
    const std::wstring Text = L"\r\n" + Line;
    const int End = GetWindowTextLengthW(Memo);
    SendMessageW(Memo, EM_SETSEL, End, End);
    SendMessageW(Memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Text.c_str()));
    SendMessageW(Memo, EM_SCROLLCARET, 0, 0);
}

void TWin32MainUnitFrm::QueueOnFormThread(TFormThreadCall Call) {
    auto* Queued = new (std::nothrow) TFormThreadCall(std::move(Call));
    if (Queued == nullptr) return;
    // A window that is gone takes no more calls.
    if (!PostMessageW(Form, WM_FORM_THREAD_CALL, 0, reinterpret_cast<LPARAM>(Queued))) delete Queued;
}

void TWin32MainUnitFrm::ProcessWaitingMessages() {
    MSG Message{};
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            // For the message loop, which ends on it.
            PostQuitMessage(static_cast<int>(Message.wParam));
            return;
        }
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

void TWin32MainUnitFrm::ServeWorkersDuringWait() {
    // Only what other threads send: a swap chain on the loop thread may send
    // the panel a message and wait for the answer.
    MSG Message{};
    PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void TWin32MainUnitFrm::QuitWhenLoopRuns() { PostQuitMessage(0); }

void TWin32MainUnitFrm::CloseWhenLoopRuns() { PostMessageW(Form, WM_CLOSE, 0, 0); }

LRESULT CALLBACK TWin32MainUnitFrm::FormWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        const auto* Creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
        auto* Self = static_cast<TWin32MainUnitFrm*>(Creation->lpCreateParams);
        Self->Form = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    }
    auto* Self = reinterpret_cast<TWin32MainUnitFrm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Self == nullptr) return DefWindowProcW(Window, Msg, WParam, LParam);
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Self->Form = nullptr;
        return DefWindowProcW(Window, Msg, WParam, LParam);
    }
    return Self->HandleMessage(Msg, WParam, LParam);
}

LRESULT TWin32MainUnitFrm::HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_COMMAND:
            if (HIWORD(WParam) == BN_CLICKED) {
                switch (LOWORD(WParam)) {
                    case IdStart:
                        Logic.btStartClick();
                        return 0;
                    case IdStop:
                        Logic.btStopClick();
                        return 0;
                    case IdDupAllOutputs:
                        Logic.chkDupAllOutputsClick();
                        return 0;
                    default:
                        break;
                }
            }
            break;
        case WM_SIZE:
            // Minimised, the client area is empty: the controls keep their
            // places (and the panel its size) until the form is restored.
            if (WParam != SIZE_MINIMIZED) PlaceControls(LOWORD(LParam), HIWORD(LParam));
            return 0;
        case WM_CLOSE:
            if (Logic.CloseRequested()) DestroyWindow(Form);
            return 0;
        case WM_DESTROY:
            Logic.FormDestroy();
            DropQueuedCalls();
            PostQuitMessage(0);
            return 0;
        case WM_FORM_THREAD_CALL: {
            const std::unique_ptr<TFormThreadCall> Call(reinterpret_cast<TFormThreadCall*>(LParam));
            (*Call)();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(Form, Msg, WParam, LParam);
}

void TWin32MainUnitFrm::PlaceControls(int ClientWidth, int ClientHeight) {
    if (btStart == nullptr) return;  // WM_SIZE of the window's creation
    const TFormLayout Layout = LayOutForm(ClientWidth, ClientHeight);
    Place(btStart, Layout.Start);
    Place(Memo, Layout.Memo);
    Place(pnViewer, Layout.Viewer);
    Place(btStop, Layout.Stop);
    Place(chkDupAllOutputs, Layout.DupAllOutputs);
    // The edit and its arrows share the spin edit's place.
    const int ArrowsWidth = GetSystemMetrics(SM_CXVSCROLL);
    TControlPlace Edit = Layout.Output;
    Edit.Width -= ArrowsWidth;
    Place(spnOutputEdit, Edit);
    Place(spnOutputUpDown, TControlPlace{Edit.Left + Edit.Width, Edit.Top, ArrowsWidth, Edit.Height});
    Place(lblViewer, Layout.ViewerLabel, Font);
    Place(lblReport, Layout.ReportLabel, Font);
    Place(lblOutput, Layout.OutputLabel, Font);
}

// Calls still queued when the window goes are never run.
void TWin32MainUnitFrm::DropQueuedCalls() {
    MSG Message{};
    while (PeekMessageW(&Message, Form, WM_FORM_THREAD_CALL, WM_FORM_THREAD_CALL, PM_REMOVE)) {
        delete reinterpret_cast<TFormThreadCall*>(Message.lParam);
    }
}
