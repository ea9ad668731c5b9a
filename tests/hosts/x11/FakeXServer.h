// A stand-in for an X server on a private display: it takes connections and
// answers each one's set-up request with the bytes it was given, then stays
// silent (never reading or answering another request) until it goes. For the
// faults of servers that lie or stall; a real server is XvfbServer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

// A well-formed set-up (little-endian, as this client sends it) for one
// screen of `width` x `height`, depth 24 TrueColor, whose parts the tests
// then spoil.
struct SetupParts {
    uint16_t vendorLength = 8;
    uint8_t screenCount = 1;
    uint8_t formatCount = 2;
    uint8_t depthCount = 1;
    uint16_t visualCount = 1;
    uint32_t rootVisual = 0x21;  // the one visual's id is 0x21
    uint16_t extraUnits = 0;     // 4-byte units the length field claims beyond the block
    // Bytes cut from the end of the block (the length field left as it was).
    size_t cut = 0;
};
std::vector<uint8_t> SetupBytes(const SetupParts& parts = {});

class FakeXServer {
public:
    // `answer`: what every client gets for its set-up request; empty: nothing.
    explicit FakeXServer(std::vector<uint8_t> answer);
    ~FakeXServer();
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    bool Running() const { return listener_ >= 0; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

private:
    void Serve();

    std::vector<uint8_t> answer_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::string display_;
    std::vector<int> clients_;
    std::thread serving_;
};

}  // namespace x11test
