// Counts every operator new of the test program that links
// skyrift_allocation_counter (it replaces the global allocation functions),
// and makes the non-throwing ones fail on request.
#pragma once

#include <cstdint>

namespace test_support {

uint64_t Allocations();

// Non-throwing allocations (new (std::nothrow)) return null while one lives.
class FailingNothrowAllocations {
public:
    FailingNothrowAllocations();
    ~FailingNothrowAllocations();
    FailingNothrowAllocations(const FailingNothrowAllocations&) = delete;
    FailingNothrowAllocations& operator=(const FailingNothrowAllocations&) = delete;
};

}  // namespace test_support
