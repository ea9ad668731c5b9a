// The program's assertion failure: raised where a value that the platform
// never produces shows up (an unknown display rotation). It is no ordinary
// failure and carries no outcome; the capture thread catches it.
#pragma once

#include <exception>

class TAssertionFailure : public std::exception {
public:
    // All three point to text with static storage, so raising never allocates.
    TAssertionFailure(const char* Text, const char* Source, int Line) noexcept
        : Text(Text), Source(Source), Line(Line) {}

    const char* what() const noexcept override { return Text; }

    const char* Text;
    const char* Source;
    int Line;
};
