// What runs below a process decides, where the walk up from this program was cut, whether this
// program may run below it: every children list below it is read, and one that cannot be read,
// or cannot be told because it kept changing, refuses.
#include "HiveloCore/Processes/ProtectedProcesses.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_signals.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

using hivelo::BelowCheck;
using platform::testing::FakeProcessTable;
using platform::testing::FakeSignals;

TEST(CheckBelow, AChildrenListThatCannotBeToldRefuses) {
    FakeProcessTable table;
    FakeSignals signals(&table);
    platform::ScopedOverride<platform::ProcessTable> tableGuard(table);
    platform::ScopedOverride<platform::Signals> signalsGuard(signals);
    const auto process = [&](std::int32_t pid, std::int32_t ppid) {
        table.add(FakeProcessTable::process(pid, "p" + std::to_string(pid), 1000, 0, 1000, ppid), "/usr/bin/p");
    };
    process(4500, 1), process(4501, 4500), process(4502, 4501);
    const hivelo::OwnProcess self(4242, 4241, "/usr/bin/hivelo-cli", {4241, 4100});
    ASSERT_EQ(hivelo::checkBelow(4500, self).kind, BelowCheck::Kind::clear);

    struct Case {
        int error;  // of the look at 4501's children
        BelowCheck::Kind kind;
    };
    const Case cases[] = {
        // Children ended and started all the while the lists were read: one of them may have
        // been stepped over.
        {EAGAIN, BelowCheck::Kind::failed},
        {EMFILE, BelowCheck::Kind::failed},
        {EOPNOTSUPP, BelowCheck::Kind::cannotList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        table.failLooks(4501, c.error);
        const BelowCheck below = hivelo::checkBelow(4500, self);
        table.failLooks(4501, 0);
        EXPECT_EQ(below.kind, c.kind);
        EXPECT_EQ(below.at, 4501);
        EXPECT_EQ(below.errnoCode, c.error);
    }
    EXPECT_TRUE(signals.signalsSent().empty());
}
