#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace presentation_test {
namespace {

uint32_t Crc32(const uint8_t* Data, size_t Size, uint32_t Crc = 0) {
    static const std::array<uint32_t, 256> Table = [] {
        std::array<uint32_t, 256> Entries{};
        for (uint32_t Index = 0; Index < 256; ++Index) {
            uint32_t Value = Index;
            for (int Bit = 0; Bit < 8; ++Bit) Value = (Value & 1) ? 0xEDB88320u ^ (Value >> 1) : Value >> 1;
            Entries[Index] = Value;
        }
        return Entries;
    }();
    Crc = ~Crc;
    for (size_t Index = 0; Index < Size; ++Index) Crc = Table[(Crc ^ Data[Index]) & 0xFF] ^ (Crc >> 8);
    return ~Crc;
}

uint32_t Adler32(const std::vector<uint8_t>& Data) {
    uint32_t A = 1;
    uint32_t B = 0;
    for (uint8_t Byte : Data) {
        A = (A + Byte) % 65521;
        B = (B + A) % 65521;
    }
    return (B << 16) | A;
}

void PutBigEndian(std::vector<uint8_t>& Out, uint32_t Value) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<uint8_t>(Value >> Shift));
}

void PutChunk(std::vector<uint8_t>& Out, const char (&Type)[5], const std::vector<uint8_t>& Data) {
    PutBigEndian(Out, static_cast<uint32_t>(Data.size()));
    const size_t TypeStart = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    PutBigEndian(Out, Crc32(Out.data() + TypeStart, Out.size() - TypeStart));
}

// Zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& Raw) {
    std::vector<uint8_t> Out = {0x78, 0x01};
    size_t Offset = 0;
    do {
        const size_t Length = std::min<size_t>(65535, Raw.size() - Offset);
        const bool Last = Offset + Length == Raw.size();
        Out.push_back(Last ? 1 : 0);
        Out.push_back(static_cast<uint8_t>(Length));
        Out.push_back(static_cast<uint8_t>(Length >> 8));
        Out.push_back(static_cast<uint8_t>(~Length));
        Out.push_back(static_cast<uint8_t>(~Length >> 8));
        Out.insert(Out.end(), Raw.begin() + Offset, Raw.begin() + Offset + Length);
        Offset += Length;
    } while (Offset < Raw.size());
    PutBigEndian(Out, Adler32(Raw));
    return Out;
}

}  // namespace

bool WritePng(const std::string& Path, const uint8_t* Pixels, uint32_t Pitch, uint32_t Width, uint32_t Height) {
    // Each row: filter type 0, then R, G, B. A window shows no alpha, so
    // neither does the file.
    std::vector<uint8_t> Raw;
    Raw.reserve(static_cast<size_t>(Height) * (1 + Width * 3));
    for (uint32_t Row = 0; Row < Height; ++Row) {
        Raw.push_back(0);
        const uint8_t* Source = Pixels + static_cast<size_t>(Row) * Pitch;
        for (uint32_t Col = 0; Col < Width; ++Col, Source += 4) {
            Raw.insert(Raw.end(), {Source[2], Source[1], Source[0]});
        }
    }

    std::vector<uint8_t> Header;
    PutBigEndian(Header, Width);
    PutBigEndian(Header, Height);
    Header.insert(Header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> File = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(File, "IHDR", Header);
    PutChunk(File, "IDAT", StoredZlib(Raw));
    PutChunk(File, "IEND", {});

    std::ofstream Stream(Path, std::ios::binary);
    Stream.write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
    return static_cast<bool>(Stream);
}

}  // namespace presentation_test
