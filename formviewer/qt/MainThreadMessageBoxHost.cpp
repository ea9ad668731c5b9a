#include "MainThreadMessageBoxHost.h"

#include <atomic>

#include <QMessageBox>
#include <QString>

#include <windows.h>

#include "MainThreadCall.h"

namespace {

std::atomic<TMainThreadMessageBoxHost*> InstalledHost{nullptr};

QString ToQString(const std::wstring& Text) { return QString::fromStdWString(Text); }

}  // namespace

TMainThreadMessageBoxHost::TMainThreadMessageBoxHost(platform::IHost& Inner, QObject* Context, TPresenter Presenter)
    : Inner(Inner), Context(Context), Presenter(std::move(Presenter)), MainThread(std::this_thread::get_id()) {
    InstalledHost = this;
}

TMainThreadMessageBoxHost::~TMainThreadMessageBoxHost() {
    StopRouting();
    TMainThreadMessageBoxHost* Self = this;
    InstalledHost.compare_exchange_strong(Self, nullptr);
}

int TMainThreadMessageBoxHost::ShowMessageBox(const std::wstring& Text, const std::wstring& Caption, uint32_t Type) {
    std::unique_lock Lock(Mutex);
    if (!Routing) {
        Lock.unlock();
        return Inner.ShowMessageBox(Text, Caption, Type);
    }
    if (std::this_thread::get_id() == MainThread) {
        Lock.unlock();
        return Presenter(Text, Caption, Type);
    }
    auto Request = std::make_shared<TRequest>();
    Request->Text = Text;
    Request->Caption = Caption;
    Request->Type = Type;
    Pending.push_back(Request);
    Lock.unlock();

    // The host is never destroyed while the program runs (the host slot keeps it).
    QueueOnMainThread(Context, [this] { ServePending(); });

    Lock.lock();
    Changed.wait(Lock, [&] { return Request->Answered || Request->SentToInner; });
    if (Request->Answered) return Request->Result;
    Lock.unlock();
    return Inner.ShowMessageBox(Text, Caption, Type);
}

void TMainThreadMessageBoxHost::ServePending() {
    std::unique_lock Lock(Mutex);
    // A box runs a nested event loop, which may call this again: the outer
    // call goes on with the rest, one box at a time.
    if (Serving) return;
    Serving = true;
    while (Routing && !Pending.empty()) {
        const std::shared_ptr<TRequest> Request = Pending.front();
        Pending.pop_front();
        Lock.unlock();
        const int Result = Presenter(Request->Text, Request->Caption, Request->Type);
        Lock.lock();
        Request->Result = Result;
        Request->Answered = true;
        Changed.notify_all();
    }
    Serving = false;
}

void TMainThreadMessageBoxHost::StopRouting() {
    std::lock_guard Lock(Mutex);
    Routing = false;
    for (const std::shared_ptr<TRequest>& Request : Pending) Request->SentToInner = true;
    Pending.clear();
    Changed.notify_all();
}

int TMainThreadMessageBoxHost::ShowToolkitMessageBox(const std::wstring& Text, const std::wstring& Caption,
                                                     uint32_t Type) {
    const QMessageBox::Icon Icon = (Type & MB_ICONERROR) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox Box(Icon, ToQString(Caption), ToQString(Text), QMessageBox::Ok);
    Box.exec();
    // Every box the system raises has the one OK button.
    return IDOK;
}

void ServePendingMessageBoxes() {
    if (TMainThreadMessageBoxHost* Host = InstalledHost.load()) Host->ServePending();
}
