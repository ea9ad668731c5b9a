// Our API headers on Linux promise the real platform's declarations.
// Here, compiled against the real headers, each value, type size and
// signedness, record size, field offset and size, interface identifier and
// function or method signature that ours declare is asserted as ours has it
// (written by api_fact_writer).
#include <cstddef>
#include <type_traits>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <float.h>

#include "ApiFacts.h"
