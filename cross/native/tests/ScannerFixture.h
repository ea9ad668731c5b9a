// Input of the declaration scanner's test: one of each form our API headers
// use, and forms the scanner must pass over.
#pragma once

#define PLAIN_VALUE 0x10
#define CAST_VALUE ((HRESULT)0x887A0001L)
#define SPLIT_VALUE \
    (PLAIN_VALUE | 1)
#define MACRO_FUNCTION(x) ((x) + 1)
#define KEYWORD_ALIAS const
#define EMPTY_MARKER
#define PLATFORM_OWN_HELPER 1
#define PLATFORM_OWN_BLOCK(name) \
    struct name##__ {            \
        int unused;              \
    }

typedef uint32_t PLAIN_TYPE;
typedef const char* POINTER_TYPE;
typedef wchar_t WIDE_TYPE;
typedef const GUID& REFERENCE_TYPE;
typedef long(CALLBACK* FUNCTION_TYPE)(int);

typedef enum COLOUR {
    COLOUR_RED = 1,
    COLOUR_GREEN,
    COLOUR_BLUE = 0x4L
} COLOUR;

// A later record holds it before it is declared.
typedef struct OUTER {
    INNER First;
    UINT Second;
} OUTER;

typedef struct tagINNER {
    UINT Count;  // with a comment
    const void* Data;
    WCHAR Name[32];
    UINT After;
} INNER, *PINNER;

typedef union _SPLIT {
    struct {
        DWORD Low;
        LONG High;
    } u;
    LONGLONG Whole;
} SPLIT;

typedef struct WITH_UNION {
    UINT Kind;
    union {
        UINT AsCount;
        FLOAT AsWeight;
    };
    FLOAT Values[4];
} WITH_UNION;

struct TAGGED {
    uint8_t Bytes[8];
};

struct IThing : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(UINT Count) = 0;
    virtual void STDMETHODCALLTYPE Wrapped(UINT StartSlot, ID3D11Buffer* const* ppBuffers,
                                           const FLOAT ColorRGBA[4]) = 0;
};

struct IEmpty : public IThing {};

struct IBase {
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;

    template <class Q>
    HRESULT STDMETHODCALLTYPE Ask(Q** pp) {
        UINT NotAField;
        return Ask(pp);
    }

protected:
    ~IBase() = default;
};

inline bool Helper(UINT a) { return a != 0; }

extern "C" {
BOOL WINAPI Function(UINT Count);
DWORD WINAPI NoArguments(void);
HANDLE WINAPI WrappedFunction(LPSECURITY_ATTRIBUTES lpAttributes, SIZE_T dwStackSize,
                              LPVOID lpParameter);
}

extern "C" unsigned int OneLine(unsigned int newValue, unsigned int mask);

namespace platform {
#define INSIDE_SKIPPED_BLOCK 1
}

PLATFORM_DECLARE_IID(IThing, 0x1, 0x2, 0x3, 0, 0, 0, 0, 0, 0, 0, 4);
