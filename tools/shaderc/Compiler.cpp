#include "Compiler.h"

#include "Checker.h"
#include "CodeGenerator.h"
#include "DxbcWriter.h"
#include "Level9Writer.h"
#include "Parser.h"

namespace shaderc {

CompileResult Compile(std::string_view source, std::string_view fileName, std::string_view profileName,
                      std::string_view entryPoint) {
    CompileResult result;
    try {
        Profile profile;
        if (!ParseProfile(profileName, profile)) {
            throw CompileError({}, "unsupported profile '" + std::string(profileName) + "'");
        }
        TranslationUnit unit = Parse(source);
        const EntryInterface entry = Check(unit, profile, entryPoint);
        CompiledShader shader = Generate(unit, entry, profile);
        if (profile.level9) shader.level9 = WriteLevel9Chunk(shader, entry.entry->name, entry.entry->where);
        result.bytecode = WriteContainer(shader);
        result.ok = true;
    } catch (const CompileError& error) {
        result.diagnostic = std::string(fileName) + ":" + std::to_string(error.Where().line) + ":" +
                            std::to_string(error.Where().column) + ": " + error.what();
    }
    return result;
}

}  // namespace shaderc
