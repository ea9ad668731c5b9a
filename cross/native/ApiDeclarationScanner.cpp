// api_declaration_scanner <out.inc> <header.h>...
//
// Lists what our API headers declare, so that the Windows build can check
// each value and layout against the real headers: constants (object-like
// macros and enumerators), plain type aliases, records with their fields, and
// interface identifiers. The headers keep one declaration per line, which is
// all this reader relies on; anything it does not recognise is passed over.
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
const std::regex RecordStart(R"(^(typedef\s+)?(?:struct|union)\s+(\w+)\s*\{\s*$)");
const std::regex NestedStart(R"(^\s*(struct|union)\s*\{\s*$)");
const std::regex BlockEnd(R"(^\s*\}\s*([A-Za-z_]\w*)?.*;\s*$)");
const std::regex Field(R"(^\s*((?:const\s+)?[A-Za-z_]\w*)[\s*]+(?:const\s*\*?\s*)?([A-Za-z_]\w*)(\[[^\]]*\])?\s*;\s*$)");
const std::regex InterfaceId(R"(^PLATFORM_DECLARE_IID\(\s*(\w+)\s*,)");

int BraceBalance(const std::string& Line) {
    int Balance = 0;
    for (char c : Line) Balance += c == '{' ? 1 : c == '}' ? -1 : 0;
    return Balance;
}

std::string WithoutComment(const std::string& Line) {
    const size_t Slashes = Line.find("//");
    return Slashes == std::string::npos ? Line : Line.substr(0, Slashes);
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
    enum class TState { TopLevel, Enum, Record, Skip };

    struct TRecord {
        std::string Name;
        std::vector<TField> Fields;
    };

    void ScanLine(const std::string& Line) {
        // A multi-line macro body may hold braces and declarations of its own.
        if (InMacroBody) {
            InMacroBody = !Line.empty() && Line.back() == '\\';
            return;
        }
        if (Line.rfind("#define", 0) == 0 && !Line.empty() && Line.back() == '\\') InMacroBody = true;

        std::smatch Match;
        switch (State) {
        case TState::TopLevel:
            if (std::regex_match(Line, Match, ConstantMacro)) {
                if (Match[1].str().rfind("PLATFORM_", 0) != 0) Out << "API_VALUE(" << Match[1] << ")\n";
            } else if (std::regex_search(Line, Match, InterfaceId)) {
                Out << "API_IID(" << Match[1] << ")\n";
            } else if (std::regex_match(Line, EnumStart)) {
                State = TState::Enum;
            } else if (std::regex_match(Line, Match, RecordStart)) {
                State = TState::Record;
                // A typedef names the record where it ends; a plain struct by its tag.
                RecordName = Match[1].matched ? std::string() : Match[2].str();
                Levels.assign(1, {});
                RecordIsInterface = false;
            } else if (std::regex_match(Line, Match, TypeAlias)) {
                if (!IsWideCharacter(Match[1].str())) Out << "API_TYPE(" << Match[2] << ")\n";
            } else if (BraceBalance(Line) > 0) {
                State = TState::Skip;
                SkipDepth = BraceBalance(Line);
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
            SkipDepth += BraceBalance(Line);
            if (SkipDepth <= 0) State = TState::TopLevel;
            break;
        }
    }

    void ScanRecordLine(const std::string& Line) {
        std::smatch Match;
        if (Line.find("virtual") != std::string::npos) RecordIsInterface = true;
        if (std::regex_match(Line, NestedStart)) {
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

    // The index of the first field whose size differs between the platforms,
    // or the field count.
    static size_t FirstWideField(const TRecord& Record, const std::set<std::string>& WideRecords) {
        for (size_t i = 0; i < Record.Fields.size(); ++i) {
            const TField& F = Record.Fields[i];
            if ((F.Array && IsWideCharacter(F.Type)) || WideRecords.count(F.Type)) return i;
        }
        return Record.Fields.size();
    }

    std::ostream& Out;
    TState State = TState::TopLevel;
    bool InMacroBody = false;
    int SkipDepth = 0;
    std::string RecordName;
    std::vector<std::vector<TField>> Levels;
    bool RecordIsInterface = false;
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
