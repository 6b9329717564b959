// MComputation in this host: what a long computation showed, and the test's Esc press.
#include <maya/MComputation.h>

#include "HostTestSupport.h"

namespace {

class Computation : public hosttest::HostTest {};

// A long computation's record, and the test's Esc press reaching interruptable ones only.
TEST_F(Computation, IsRecordedAndHearsEscWhenInterruptable) {
    vorlanhost::interruptComputationAfter(2);
    {
        MComputation quiet;
        quiet.beginComputation(false, false, true);
        EXPECT_FALSE(quiet.isInterruptRequested());
        EXPECT_FALSE(quiet.isInterruptRequested());
        quiet.endComputation();
    }
    MComputation busy;
    busy.beginComputation(true);
    EXPECT_TRUE(busy.setProgressRange(0, 10));
    busy.setProgress(4);
    EXPECT_FALSE(busy.isInterruptRequested());
    EXPECT_TRUE(busy.isInterruptRequested());
    EXPECT_TRUE(busy.isInterruptRequested()) << "Esc stays pressed";
    busy.endComputation();
    const auto& records = vorlanhost::computations();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].interrupted);
    EXPECT_TRUE(records[0].ended);
    EXPECT_TRUE(records[1].progressBar && records[1].interruptable && records[1].waitCursor);
    EXPECT_EQ(records[1].progressMax, 10);
    EXPECT_EQ(records[1].progress, std::vector<int>{4});
    EXPECT_TRUE(records[1].interrupted);
    EXPECT_TRUE(records[1].ended);
}

}  // namespace
