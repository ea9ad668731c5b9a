#include "MainThreadMessageBoxes.h"

#include <atomic>

#include <QMessageBox>
#include <QString>

#include <windows.h>

#include "MainThreadCall.h"
#include "seam/HostWithMessageBoxes.h"

namespace {

std::atomic<TMainThreadMessageBoxes*> InstalledBoxes{nullptr};

QString ToQString(const std::wstring& Text) { return QString::fromStdWString(Text); }

}  // namespace

TMainThreadMessageBoxes::TMainThreadMessageBoxes(platform::IHostMessageBoxes& Inner, QObject* Context, TPresenter Presenter)
    : Inner(Inner), Context(Context), Presenter(std::move(Presenter)), MainThread(std::this_thread::get_id()) {
    InstalledBoxes = this;
}

TMainThreadMessageBoxes::~TMainThreadMessageBoxes() {
    StopRouting();
    TMainThreadMessageBoxes* Self = this;
    InstalledBoxes.compare_exchange_strong(Self, nullptr);
}

int TMainThreadMessageBoxes::Show(const std::wstring& Text, const std::wstring& Caption, uint32_t Type) {
    std::unique_lock Lock(Mutex);
    if (!Routing) {
        Lock.unlock();
        return Inner.Show(Text, Caption, Type);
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

    // Never destroyed while the program runs (the installed host keeps it).
    QueueOnMainThread(Context, [this] { ServePending(); });

    Lock.lock();
    Changed.wait(Lock, [&] { return Request->Answered || Request->SentToInner; });
    if (Request->Answered) return Request->Result;
    Lock.unlock();
    return Inner.Show(Text, Caption, Type);
}

std::shared_ptr<TMainThreadMessageBoxes> TMainThreadMessageBoxes::Install(QObject* Context, TPresenter Presenter) {
    platform::IHost& Underneath = platform::CurrentHost();
    auto Boxes = std::make_shared<TMainThreadMessageBoxes>(Underneath.MessageBoxes(), Context, std::move(Presenter));
    platform::SetCurrentHost(std::make_shared<platform::HostWithMessageBoxes>(Underneath, Boxes));
    return Boxes;
}

void TMainThreadMessageBoxes::ServePending() {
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

void TMainThreadMessageBoxes::StopRouting() {
    std::lock_guard Lock(Mutex);
    Routing = false;
    for (const std::shared_ptr<TRequest>& Request : Pending) Request->SentToInner = true;
    Pending.clear();
    Changed.notify_all();
}

int TMainThreadMessageBoxes::ShowToolkitMessageBox(const std::wstring& Text, const std::wstring& Caption,
                                                     uint32_t Type) {
    const QMessageBox::Icon Icon = (Type & MB_ICONERROR) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox Box(Icon, ToQString(Caption), ToQString(Text), QMessageBox::Ok);
    Box.exec();
    // Every box the system raises has the one OK button.
    return IDOK;
}

void ServePendingMessageBoxes() {
    if (TMainThreadMessageBoxes* Boxes = InstalledBoxes.load()) Boxes->ServePending();
}
