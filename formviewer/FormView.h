// What the form's logic (TMainUnitFrmOf) needs of the toolkit that shows the
// form: the state of its controls, the progress list, the viewer panel's
// window, and the queue of the form's thread. The Qt form and the Win32 form
// each implement it as a thin view; the logic is written once over it.
#pragma once

#include <functional>
#include <string>

#include <windows.h>

// A call that another thread hands to the form's thread.
using TFormThreadCall = std::function<void()>;

class IFormView {
public:
    virtual bool IsStartEnabled() const = 0;
    virtual void SetStartEnabled(bool Enabled) = 0;
    virtual bool IsStopEnabled() const = 0;
    virtual void SetStopEnabled(bool Enabled) = 0;
    virtual bool IsAllOutputsChecked() const = 0;
    virtual void SetOutputNumberEnabled(bool Enabled) = 0;
    // The spin edit's value, within its range of 0 to 15.
    virtual INT OutputNumber() = 0;
    // Appends one line at the end of the progress list and shows it.
    virtual void AppendMemoLine(const std::wstring& Line) = 0;
    // The viewer panel's window, made on the first call; null when there is none.
    virtual HWND PanelHandle() = 0;

    // Any thread, returns at once: `Call` runs on the form's thread the next
    // time it processes its queue, in the order queued; it is dropped if the
    // form is gone by then.
    virtual void QueueOnFormThread(TFormThreadCall Call) = 0;
    // Form's thread: processes the messages and calls waiting in its queue now.
    virtual void ProcessWaitingMessages() = 0;
    // Form's thread, between the slices of a wait for the loop thread: serves
    // what worker threads wait for from it meanwhile, so that none of them
    // waits for a thread that waits for it.
    virtual void ServeWorkersDuringWait() = 0;
    // The program ends as soon as its message loop runs.
    virtual void QuitWhenLoopRuns() = 0;
    // The form is closed (as by the user) the next time its message loop runs.
    virtual void CloseWhenLoopRuns() = 0;

protected:
    ~IFormView() = default;
};
