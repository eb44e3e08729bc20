// SPDX-License-Identifier: MIT
// The far end goes away while the port is open (pty master closed, adapter unplugged).
#include "EventWait.h"
#include "common/Pty.h"
#include "link/SerialLink.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QString lostMessage(const QString &port)
{
    return QStringLiteral("Connection to port %1 lost").arg(port);
}

struct LossCase {
    const char *name;
    bool writeAfterHangUp; // a job step writing before the loss has been noticed
};

class SerialLinkLoss : public testing::TestWithParam<LossCase> {};

TEST_P(SerialLinkLoss, ClosesOnceAndTheNextPortOpens)
{
    auto pty = std::make_unique<TPty>();
    TSerialLink link;
    link.setPort(pty->slavePath());
    ASSERT_TRUE(link.PortOpen());
    int lost = 0;
    QString message;
    bool connectedWhenTold = true;
    QObject::connect(&link, &TSerialLink::LinkLost, &link, [&](const QString &m) {
        ++lost;
        message = m;
        connectedWhenTold = link.PortConnected();
    });

    const QString port = pty->slavePath();
    pty->hangUp();
    if (GetParam().writeAfterHangUp) {
        try {
            link.PortWriteText("step");
            ADD_FAILURE() << "write to a hung-up port succeeded";
        } catch (const ESerialLink &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), lostMessage(port));
        }
    }

    ASSERT_TRUE(waitUntil([&] { return lost > 0; }));
    EXPECT_EQ(message, lostMessage(port));
    EXPECT_FALSE(connectedWhenTold);
    EXPECT_FALSE(link.PortConnected());
    runEventsFor(300);
    EXPECT_EQ(lost, 1);

    pty = std::make_unique<TPty>();
    link.setPort(pty->slavePath());
    ASSERT_TRUE(link.PortOpen());
    link.PortWriteText("back");
    EXPECT_EQ(pty->read(4), "back");
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LossCase &c, std::ostream *os)
{
    *os << c.name;
}

const LossCase kLossCases[] = {{"Idle", false}, {"WritingAfterHangUp", true}};

INSTANTIATE_TEST_SUITE_P(Cases, SerialLinkLoss, testing::ValuesIn(kLossCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
