// skyrift_shaderc --profile <profile> --entry <name> --name <array> --out <header.h> <source.hlsl>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Compiler.h"
#include "HeaderWriter.h"

namespace {

int Usage() {
    std::cerr << "usage: skyrift_shaderc --profile <profile> --entry <function> --name <array name> "
                 "--out <header.h> <source.hlsl>\n";
    return 1;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string profile, entry, name, out, source;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string* option = argument == "--profile" ? &profile
                              : argument == "--entry" ? &entry
                              : argument == "--name"  ? &name
                              : argument == "--out"   ? &out
                                                      : nullptr;
        if (option != nullptr) {
            if (++i == argc) return Usage();
            *option = argv[i];
        } else if (argument.rfind("--", 0) == 0 || !source.empty()) {
            return Usage();
        } else {
            source = argument;
        }
    }
    if (profile.empty() || entry.empty() || name.empty() || out.empty() || source.empty()) return Usage();

    std::ifstream input(source, std::ios::binary);
    if (!input) {
        std::cerr << source << ": cannot open the file\n";
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();

    const shaderc::CompileResult result = shaderc::Compile(text.str(), source, profile, entry);
    if (!result.ok) {
        std::cerr << result.diagnostic << "\n";
        return 1;
    }
    // Write to a temporary first so a failed write never leaves a stale
    // header that looks up to date.
    const std::string temporary = out + ".tmp";
    {
        std::ofstream header(temporary, std::ios::binary | std::ios::trunc);
        header << shaderc::MakeHeader(result.bytecode, name, BaseName(source), profile, entry);
        if (!header.flush()) {
            std::cerr << out << ": cannot write the file\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::cerr << out << ": cannot write the file\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
