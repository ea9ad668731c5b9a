// api_declaration_scanner <out.inc> <header.h>...
//
// Lists what our API headers declare, so that the Windows build can check
// each one against the real headers: constants (object-like macros and
// enumerators), plain type aliases, records with their fields, interface
// identifiers, and the signatures of functions and interface methods. The
// headers keep one declaration per line (a signature may wrap), which is all
// this reader relies on; anything it does not recognise is passed over.
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::regex ConstantMacro(R"(^#define\s+([A-Z_][A-Z0-9_]*)\s+[^a-z\s].*$)");
const std::regex Enumerator(R"(^\s*([A-Z_][A-Z0-9_]*)\s*(=[^,]*)?,?\s*$)");
const std::regex TypeAlias(R"(^typedef\s+([^()&{;]+?)\s*\**\s*\b([A-Z_][A-Z0-9_]*)\s*;\s*$)");
const std::regex EnumStart(R"(^typedef\s+enum\s+\w+\s*\{\s*$)");
const std::regex RecordStart(R"(^(typedef\s+)?(?:struct|union)\s+(\w+)\s*(:\s*public\s+\w+\s*)?\{.*$)");
const std::regex NestedStart(R"(^\s*(struct|union)\s*\{\s*$)");
const std::regex BlockEnd(R"(^\s*\}\s*([A-Za-z_]\w*)?.*;\s*$)");
const std::regex Field(R"(^\s*((?:const\s+)?[A-Za-z_]\w*)[\s*]+(?:const\s*\*?\s*)?([A-Za-z_]\w*)(\[[^\]]*\])?\s*;\s*$)");
const std::regex InterfaceId(R"(^PLATFORM_DECLARE_IID\(\s*(\w+)\s*,)");
const std::regex ExternCBlock(R"(^extern\s+"C"\s*\{\s*$)");
const std::regex ExternCStart(R"(^extern\s+"C"\s+[^{]*$)");
const std::regex FunctionDeclaration(R"(^(?:extern\s+"C"\s+)?(.+?)\s*\b(\w+)\s*\(([^()]*)\)\s*;$)");
const std::regex MethodDeclaration(R"(^virtual\s+(.+?)\s*\b(\w+)\s*\(([^()]*)\)\s*=\s*0\s*;$)");
// 64-bit Windows has one calling convention, so signatures leave the markers out.
const std::regex CallingConvention(R"(\b(WINAPI|STDMETHODCALLTYPE|CALLBACK|APIENTRY)\b)");
const std::regex TrailingName(R"(^(.*[\w*&])\s*\b[A-Za-z_]\w*\s*(\[[^\]]*\])?$)");
const std::regex SingleWord(R"(^\w+$)");

int BraceBalance(const std::string& Line) {
    int Balance = 0;
    for (char c : Line) Balance += c == '{' ? 1 : c == '}' ? -1 : 0;
    return Balance;
}

std::string WithoutComment(const std::string& Line) {
    const size_t Slashes = Line.find("//");
    return Slashes == std::string::npos ? Line : Line.substr(0, Slashes);
}

std::string Trimmed(const std::string& Text) {
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos) return std::string();
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// Runs of white space as one space, so that a wrapped signature reads as one line.
std::string Collapsed(const std::string& Text) { return Trimmed(std::regex_replace(Text, std::regex(R"(\s+)"), " ")); }

// "const FLOAT ColorRGBA[4], UINT Count" -> "const FLOAT[4], UINT"
std::string ParameterTypes(const std::string& Parameters) {
    std::string Types;
    std::stringstream List(Parameters);
    std::string Parameter;
    while (std::getline(List, Parameter, ',')) {
        Parameter = Trimmed(Parameter);
        if (Parameter.empty()) continue;
        std::smatch Match;
        if (!std::regex_match(Parameter, SingleWord) && std::regex_match(Parameter, Match, TrailingName)) {
            Parameter = Match[1].str() + Match[2].str();
        }
        if (Parameter == "void") continue;
        Types += (Types.empty() ? "" : ", ") + Parameter;
    }
    return Types;
}

std::string WithoutCallingConvention(const std::string& Text) {
    return Collapsed(std::regex_replace(Text, CallingConvention, ""));
}

// Wide characters are two bytes on Windows and four on Linux, so neither the
// size of a wide-character array nor anything laid out after one can agree.
bool IsWideCharacter(const std::string& Type) { return Type == "WCHAR" || Type == "wchar_t"; }

struct TField {
    std::string Type;
    std::string Name;
    bool Array;
};

class TScanner {
public:
    explicit TScanner(std::ostream& Out) : Out(Out) {}

    void Scan(std::istream& In) {
        std::string Line;
        while (std::getline(In, Line)) ScanLine(WithoutComment(Line));
    }

    // Written once every header is read, since a record may hold another
    // that a later header declares.
    void WriteRecords() {
        std::set<std::string> WideRecords;
        for (bool Grew = true; Grew;) {
            Grew = false;
            for (const TRecord& Record : Records) {
                if (!WideRecords.count(Record.Name) && FirstWideField(Record, WideRecords) < Record.Fields.size()) {
                    WideRecords.insert(Record.Name);
                    Grew = true;
                }
            }
        }
        for (const TRecord& Record : Records) {
            const size_t Wide = FirstWideField(Record, WideRecords);
            for (size_t i = 0; i < Wide; ++i) {
                Out << "API_FIELD(" << Record.Name << ", " << Record.Fields[i].Name << ")\n";
            }
            if (Wide == Record.Fields.size()) {
                Out << "API_RECORD(" << Record.Name << ")\n";
            } else {
                // The wide field still starts where the real one does.
                Out << "API_OFFSET(" << Record.Name << ", " << Record.Fields[Wide].Name << ")\n";
            }
        }
    }

private:
    enum class TState { TopLevel, ExternC, Enum, Record, Skip };

    struct TRecord {
        std::string Name;
        std::vector<TField> Fields;
    };

    // The index of the first field whose size differs between the platforms,
    // or the field count.
    static size_t FirstWideField(const TRecord& Record, const std::set<std::string>& WideRecords) {
        for (size_t i = 0; i < Record.Fields.size(); ++i) {
            const TField& F = Record.Fields[i];
            if ((F.Array && IsWideCharacter(F.Type)) || WideRecords.count(F.Type)) return i;
        }
        return Record.Fields.size();
    }

    void ScanLine(const std::string& Line) {
        // A multi-line macro body may hold braces and declarations of its own.
        if (InMacroBody) {
            InMacroBody = !Line.empty() && Line.back() == '\\';
            return;
        }
        if (Line.rfind("#define", 0) == 0 && !Line.empty() && Line.back() == '\\') InMacroBody = true;

        // A wrapped signature is read once its ';' arrives.
        if (!Statement.empty()) {
            Statement += " " + Line;
            if (Line.find(';') != std::string::npos) FinishStatement();
            return;
        }

        std::smatch Match;
        switch (State) {
        case TState::TopLevel:
            if (std::regex_match(Line, Match, ConstantMacro)) {
                if (Match[1].str().rfind("PLATFORM_", 0) != 0) Out << "API_VALUE(" << Match[1] << ")\n";
            } else if (std::regex_search(Line, Match, InterfaceId)) {
                Out << "API_IID(" << Match[1] << ")\n";
            } else if (std::regex_match(Line, EnumStart)) {
                State = TState::Enum;
            } else if (std::regex_match(Line, ExternCBlock)) {
                State = TState::ExternC;
            } else if (std::regex_match(Line, ExternCStart)) {
                StartStatement(Line, "");
            } else if (std::regex_match(Line, Match, RecordStart)) {
                StartRecord(Line, Match);
            } else if (std::regex_match(Line, Match, TypeAlias)) {
                if (!IsWideCharacter(Match[1].str())) Out << "API_TYPE(" << Match[2] << ")\n";
            } else if (BraceBalance(Line) > 0) {
                State = TState::Skip;
                Depth = BraceBalance(Line);
            }
            break;
        case TState::ExternC:
            if (Trimmed(Line) == "}") {
                State = TState::TopLevel;
            } else if (Line.find('(') != std::string::npos) {
                StartStatement(Line, "");
            }
            break;
        case TState::Enum:
            if (std::regex_match(Line, BlockEnd)) {
                State = TState::TopLevel;
            } else if (std::regex_match(Line, Match, Enumerator)) {
                Out << "API_VALUE(" << Match[1] << ")\n";
            }
            break;
        case TState::Record:
            ScanRecordLine(Line);
            break;
        case TState::Skip:
            Depth += BraceBalance(Line);
            if (Depth <= 0) State = TState::TopLevel;
            break;
        }
    }

    void StartRecord(const std::string& Line, const std::smatch& Match) {
        // A typedef names the record where it ends; a plain struct by its tag.
        RecordName = Match[1].matched ? std::string() : Match[2].str();
        RecordIsInterface = Match[3].matched;
        Depth = BraceBalance(Line);
        Levels.assign(1, {});
        State = Depth > 0 ? TState::Record : TState::TopLevel;
    }

    void ScanRecordLine(const std::string& Line) {
        const int DepthBefore = Depth;
        Depth += BraceBalance(Line);
        std::smatch Match;
        if (Trimmed(Line).rfind("virtual ", 0) == 0) {
            RecordIsInterface = true;
            StartStatement(Line, RecordName);
        } else if (DepthBefore > static_cast<int>(Levels.size())) {
            // Inside an inline method body.
        } else if (std::regex_match(Line, NestedStart)) {
            Levels.emplace_back();
        } else if (std::regex_match(Line, Match, BlockEnd)) {
            const std::string Name = Match[1].matched ? Match[1].str() : std::string();
            if (Levels.size() > 1) {
                std::vector<TField> Inner = std::move(Levels.back());
                Levels.pop_back();
                if (Name.empty()) {
                    // Members of an anonymous union or struct belong to the record.
                    Levels.back().insert(Levels.back().end(), Inner.begin(), Inner.end());
                } else {
                    Levels.back().push_back({"", Name, false});
                }
            } else {
                if (!Name.empty()) RecordName = Name;
                if (!RecordIsInterface && !RecordName.empty()) Records.push_back({RecordName, std::move(Levels.back())});
                State = TState::TopLevel;
            }
        } else if (Line.find('(') == std::string::npos && std::regex_match(Line, Match, Field)) {
            std::string Type = Match[1].str();
            if (Type.rfind("const ", 0) == 0) Type = Type.substr(6);
            Levels.back().push_back({Type, Match[2].str(), Match[3].matched});
        }
    }

    // Interface is empty for a free function.
    void StartStatement(const std::string& Line, const std::string& Interface) {
        Statement = Line;
        StatementInterface = Interface;
        if (Line.find(';') != std::string::npos) FinishStatement();
    }

    void FinishStatement() {
        const std::string Text = Collapsed(Statement);
        Statement.clear();
        std::smatch Match;
        if (StatementInterface.empty()) {
            if (std::regex_match(Text, Match, FunctionDeclaration)) {
                Out << "API_FUNCTION(" << Match[2] << ", " << WithoutCallingConvention(Match[1].str()) << " (*)("
                    << ParameterTypes(Match[3].str()) << "))\n";
            }
        } else if (std::regex_match(Text, Match, MethodDeclaration)) {
            Out << "API_METHOD(" << StatementInterface << ", " << Match[2] << ", "
                << WithoutCallingConvention(Match[1].str()) << " (" << StatementInterface << "::*)("
                << ParameterTypes(Match[3].str()) << "))\n";
        }
    }

    std::ostream& Out;
    TState State = TState::TopLevel;
    bool InMacroBody = false;
    int Depth = 0;
    std::string Statement;
    std::string StatementInterface;
    std::string RecordName;
    bool RecordIsInterface = false;
    std::vector<std::vector<TField>> Levels;
    std::vector<TRecord> Records;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: api_declaration_scanner <out.inc> <header.h>...\n";
        return 1;
    }
    std::ostringstream List;
    TScanner Scanner(List);
    for (int i = 2; i < argc; ++i) {
        std::ifstream Header(argv[i]);
        if (!Header) {
            std::cerr << "api_declaration_scanner: cannot read " << argv[i] << "\n";
            return 1;
        }
        List << "// " << argv[i] << "\n";
        Scanner.Scan(Header);
    }
    Scanner.WriteRecords();
    std::ofstream Out(argv[1]);
    Out << List.str();
    return Out ? 0 : 1;
}
