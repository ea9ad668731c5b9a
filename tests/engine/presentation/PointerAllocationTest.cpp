// A monochrome or masked-colour pointer is prepared in a buffer allocated
// without exceptions: when that allocation fails, the frame ends with an
// unexpected error and its box, not with a crash or a pointer drawn from
// nothing. Its own program: it makes the non-throwing allocations fail.
#include "AllocationCounter.h"
#include "PresentationFixture.h"

namespace presentation_test {
namespace {

class PointerAllocationTest : public PresentationTest {};

TEST_F(PointerAllocationTest, APreparedShapeThatCannotBeAllocatedIsAnUnexpectedError) {
    StartSingle(64, 64, 64, 64);
    PointerShape Shapes[] = {
        MonochromeShape(8, 8, std::vector<bool>(64, false), std::vector<bool>(64, true)),
        MaskedColorShape(8, 8, std::vector<uint32_t>(64, Argb(255, 10, 20, 30))),
    };
    for (PointerShape& Shape : Shapes) {
        TOUTCOME Outcome = OUTCOME_SUCCESS;
        {
            const test_support::FailingNothrowAllocations Failing;
            Outcome = ComposeAndRender(SolidImage(64, 64, Argb(255, 1, 2, 3)), &Shape.At(4, 4));
        }
        EXPECT_EQ(Outcome, OUTCOME_UNEXPECTED_ERROR);
        EXPECT_EQ(TakeBoxes(),
                  std::vector<std::wstring>{L"Failed to allocate memory for new mouse shape buffer. with 8007000E"});
        // Allocations work again: so does the next frame.
        EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Argb(255, 1, 2, 3)), &Shape.At(4, 4)), OUTCOME_SUCCESS);
    }
}

}  // namespace
}  // namespace presentation_test
