// The main form on Windows: a top-level window with the form's controls as
// user32 controls (push buttons, a read-only multi-line edit, static labels,
// a check box, an edit with an up-down control), Tahoma 8 pt, placed by
// FormLayout on every WM_SIZE, with the form's logic behind it. The viewer
// panel is a child window of its own class whose procedure the logic
// replaces. Calls that other threads queue for the form are posted to its
// window; message boxes of worker threads are the system's own, on their
// threads.
#pragma once

#include <windows.h>

#include "FormView.h"
#include "MainUnit.h"
#include "SkyriftEngine.h"

class TWin32MainUnitFrm final : public IFormView {
public:
    TWin32MainUnitFrm() = default;
    ~TWin32MainUnitFrm();
    TWin32MainUnitFrm(const TWin32MainUnitFrm&) = delete;
    TWin32MainUnitFrm& operator=(const TWin32MainUnitFrm&) = delete;

    // Makes the window and its controls and runs FormCreate; false (after a
    // message box) when the window cannot be made.
    bool Create();
    void Show(int ShowCommand);
    // Runs the message loop until the program is asked to quit; returns the exit code.
    int RunMessageLoop();

    bool IsStartEnabled() const override { return IsWindowEnabled(btStart) != FALSE; }
    void SetStartEnabled(bool Enabled) override { EnableWindow(btStart, Enabled); }
    bool IsStopEnabled() const override { return IsWindowEnabled(btStop) != FALSE; }
    void SetStopEnabled(bool Enabled) override { EnableWindow(btStop, Enabled); }
    bool IsAllOutputsChecked() const override;
    void SetOutputNumberEnabled(bool Enabled) override;
    INT OutputNumber() override;
    void AppendMemoLine(const std::wstring& Line) override;
    HWND PanelHandle() override { return pnViewer; }
    void QueueOnFormThread(TFormThreadCall Call) override;
    void ProcessWaitingMessages() override;
    void ServeWorkersDuringWait() override;
    void QuitWhenLoopRuns() override;
    void CloseWhenLoopRuns() override;

private:
    static LRESULT CALLBACK FormWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    bool CreateControls();
    void PlaceControls(int ClientWidth, int ClientHeight);
    void DropQueuedCalls();

    HWND Form = nullptr;
    HFONT Font = nullptr;
    HWND btStart = nullptr;
    HWND Memo = nullptr;
    HWND pnViewer = nullptr;
    HWND btStop = nullptr;
    HWND chkDupAllOutputs = nullptr;
    HWND spnOutputEdit = nullptr;
    HWND spnOutputUpDown = nullptr;
    HWND lblViewer = nullptr;
    HWND lblReport = nullptr;
    HWND lblOutput = nullptr;
    // Declared last: made after the window handles, gone before them.
    TMainUnitFrmOf<TSkyriftEngine> Logic{*this};
};
