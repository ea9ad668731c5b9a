#include "commonTypes.h"

TFLOAT2 Float2(float X, float Y) { return TFLOAT2{X, Y}; }

TFLOAT3 Float3(float X, float Y, float Z) { return TFLOAT3{X, Y, Z}; }
