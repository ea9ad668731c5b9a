// Bounds-checked little-endian reads from untrusted bytecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::shader {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Size() const { return size_; }

    // False when the 4 bytes at `offset` are not all inside.
    bool Word(size_t offset, uint32_t& value) const {
        if (offset > size_ || size_ - offset < 4) return false;
        const uint8_t* p = data_ + offset;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }

    bool Byte(size_t offset, uint8_t& value) const {
        if (offset >= size_) return false;
        value = data_[offset];
        return true;
    }

    // A NUL-terminated string starting at `offset`; false when it runs off the end.
    bool String(size_t offset, std::string& value) const {
        if (offset >= size_) return false;
        for (size_t end = offset; end < size_; ++end) {
            if (data_[end] == 0) {
                value.assign(reinterpret_cast<const char*>(data_ + offset), end - offset);
                return true;
            }
        }
        return false;
    }

    // True when `count` records of `recordSize` bytes starting at `offset` fit.
    bool Fits(size_t offset, uint64_t count, uint64_t recordSize) const {
        return offset <= size_ && count * recordSize <= size_ - offset;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace platform::shader
