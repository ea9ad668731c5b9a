// api_fact_writer <out.h>
//
// Writes, as static assertions, the values, layouts and signatures that our
// API headers give to each declaration the scanner listed. The Windows build
// compiles the assertions against the real headers, so any value, size,
// signedness, field offset, interface identifier or signature that differs
// stops that build by name. Signatures are compiled here first, against our
// headers, so a misread one fails on this side.
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <type_traits>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <float.h>

namespace {

// Integral and enumeration constants compare as 64-bit patterns of the
// signedness ours has, so a value of the other signedness shows as a mismatch.
template <class T>
void WriteValue(FILE* Out, const char* Name, T Value) {
    if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        using TUnderlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                        std::type_identity<T>>::type;
        const char* Wide = std::is_signed_v<TUnderlying> ? "long long" : "unsigned long long";
        std::fprintf(Out, "static_assert(static_cast<%s>(%s) == static_cast<%s>(0x%" PRIx64 "ull), \"value of %s\");\n",
                     Wide, Name, Wide, static_cast<uint64_t>(static_cast<TUnderlying>(Value)), Name);
    } else if constexpr (std::is_floating_point_v<T>) {
        std::fprintf(Out, "static_assert(%s == %a, \"value of %s\");\n", Name, static_cast<double>(Value), Name);
    }
    // Pointer-valued constants (handles, resource names) are not constant
    // expressions on Windows and are left out.
}

template <class T>
void WriteType(FILE* Out, const char* Name) {
    std::fprintf(Out, "static_assert(sizeof(%s) == %zu, \"size of %s\");\n", Name, sizeof(T), Name);
    std::fprintf(Out, "static_assert(std::is_pointer_v<%s> == %s, \"pointer or not: %s\");\n", Name,
                 std::is_pointer_v<T> ? "true" : "false", Name);
    if constexpr (std::is_arithmetic_v<T>) {
        std::fprintf(Out, "static_assert(std::is_signed_v<%s> == %s, \"signedness of %s\");\n", Name,
                     std::is_signed_v<T> ? "true" : "false", Name);
    }
}

void WriteRecord(FILE* Out, const char* Name, size_t Size) {
    std::fprintf(Out, "static_assert(sizeof(%s) == %zu, \"size of %s\");\n", Name, Size, Name);
}

void WriteOffset(FILE* Out, const char* Record, const char* Field, size_t Offset) {
    std::fprintf(Out, "static_assert(offsetof(%s, %s) == %zu, \"offset of %s::%s\");\n", Record, Field, Offset,
                 Record, Field);
}

void WriteField(FILE* Out, const char* Record, const char* Field, size_t Offset, size_t Size) {
    WriteOffset(Out, Record, Field, Offset);
    std::fprintf(Out, "static_assert(sizeof(%s::%s) == %zu, \"size of %s::%s\");\n", Record, Field, Size, Record,
                 Field);
}

void WriteIid(FILE* Out, const char* Name, const GUID& Id) {
    std::fprintf(Out,
                 "static_assert(__uuidof(%s).Data1 == 0x%08" PRIx32 "u && __uuidof(%s).Data2 == 0x%04x && "
                 "__uuidof(%s).Data3 == 0x%04x",
                 Name, Id.Data1, Name, Id.Data2, Name, Id.Data3);
    for (int i = 0; i < 8; ++i) std::fprintf(Out, " && __uuidof(%s).Data4[%d] == 0x%02x", Name, i, Id.Data4[i]);
    std::fprintf(Out, ", \"identifier of %s\");\n", Name);
}

// The cast picks the overload of that exact type and fails when there is none.
void WriteSignature(FILE* Out, const char* Name, const char* Function, const char* Type) {
    std::fprintf(Out, "static_assert(std::is_same_v<decltype(static_cast<%s>(&%s)), %s>, \"signature of %s\");\n",
                 Type, Function, Type, Name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: api_fact_writer <out.h>\n");
        return 1;
    }
    struct TCloseFile {
        void operator()(FILE* File) const { std::fclose(File); }
    };
    const std::unique_ptr<FILE, TCloseFile> File(std::fopen(argv[1], "w"));
    FILE* const Out = File.get();
    if (!Out) {
        std::fprintf(stderr, "api_fact_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(Out, "// Written by api_fact_writer from our API headers; checked on Windows.\n#pragma once\n\n");
#define API_VALUE(Name) WriteValue(Out, #Name, Name);
#define API_TYPE(Name) WriteType<Name>(Out, #Name);
#define API_RECORD(Name) WriteRecord(Out, #Name, sizeof(Name));
#define API_FIELD(Record, Field) WriteField(Out, #Record, #Field, offsetof(Record, Field), sizeof(Record::Field));
#define API_OFFSET(Record, Field) WriteOffset(Out, #Record, #Field, offsetof(Record, Field));
#define API_IID(Name) WriteIid(Out, #Name, __uuidof(Name));
#define API_FUNCTION(Name, ...)                      \
    static_cast<void>(static_cast<__VA_ARGS__>(&Name)); \
    WriteSignature(Out, #Name, #Name, #__VA_ARGS__);
#define API_METHOD(Interface, Name, ...)                        \
    static_cast<void>(static_cast<__VA_ARGS__>(&Interface::Name)); \
    WriteSignature(Out, #Interface "::" #Name, #Interface "::" #Name, #__VA_ARGS__);
#include "ApiDeclarations.inc"
    return std::fflush(Out) == 0 && !std::ferror(Out) ? 0 : 1;
}
