// A stand-in for the desktop portal's screen-cast interface, served on its
// own thread over a private D-Bus connection pair, with a script of answers
// and a record of what it was asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/portal/SdBus.h"
#include "hosts/portal/PortalStream.h"

namespace portal_test {

// How the fake answers one request.
enum class Answer { Grant, Cancel, Refuse, Silence, MethodError };

struct FakePortalScript {
    uint32_t version = 4;
    uint32_t sourceTypes = 1;
    uint32_t cursorModes = 3;
    Answer createSession = Answer::Grant;
    Answer selectSources = Answer::Grant;
    Answer start = Answer::Grant;
    std::vector<platform::portal::PortalStream> streams{platform::portal::PortalStream{
        42, true, 0, 0, true, 640, 480, 1, "0"}};
    std::string restoreToken = "token-1";
    // OpenPipeWireRemote hands out a connection to this socket (the user's
    // PipeWire daemon), or /dev/null when empty; one that cannot be reached
    // gives an error with this text.
    std::string pipeWireSocket;
    // This many property reads fail as those of a portal that does not know
    // the screen cast yet.
    uint32_t failingPropertyReads = 0;
    std::string pipeWireError = "no PipeWire";
};

struct FakePortalRecord {
    std::vector<std::string> calls;  // method names in order
    std::string restoreTokenAsked;
    uint32_t cursorModeAsked = 0;
    uint32_t persistModeAsked = 0;
    bool multipleAsked = false;
    uint32_t typesAsked = 0;
    uint32_t requestsClosed = 0;
    uint32_t sessionsClosed = 0;
};

class FakePortal {
public:
    explicit FakePortal(FakePortalScript script);
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;
    ~FakePortal();

    // A started client connection to the fake; each call makes a new one.
    platform::portal::BusPtr Connect();
    // Also answers as the portal on the user's session bus; false when the
    // name is taken or there is no bus.
    bool ServeSessionBus();
    FakePortalRecord Record();
    void SetScript(const FakePortalScript& script);
    // Sends the Closed signal of every session it has started.
    void CloseSessions();

private:
    struct Peer {
        platform::portal::BusPtr bus;
        platform::portal::SlotPtr filter;
        std::vector<std::string> sessions;
    };
    static int OnMessage(sd_bus_message* message, void* self, sd_bus_error* error);
    int Handle(sd_bus* bus, sd_bus_message* message);
    int HandleProperty(sd_bus_message* message);
    int HandleRequest(sd_bus* bus, sd_bus_message* message, const char* member);
    void Serve();

    std::mutex mutex_;
    FakePortalScript script_;
    FakePortalRecord record_;
    std::vector<std::unique_ptr<Peer>> peers_;
    bool closeSessions_ = false;
    uint32_t serial_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace portal_test
