// Our API headers on Linux promise the real platform's values and layouts.
// Here, compiled against the real headers, each value, type size and
// signedness, record size, field offset and size, and interface identifier
// that ours declare is asserted as ours has it (written by api_fact_writer).
#include <cstddef>
#include <type_traits>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <float.h>

#include "ApiFacts.h"
