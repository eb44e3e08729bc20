// SPDX-License-Identifier: MIT
// The sector map window on the offscreen platform over a range holding every status a map
// holds: each status's cells in its own colour, the legend's swatch, name and count of it, and
// the counts and colours as the sectors change and one is being read.
#include "viewer/SectorMapWindow.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// Failures name the colour and text rather than their bytes.
void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name().toStdString();
}
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Tracks 10 to 12 of head 0, sectors 0 to 7: 24 sectors.
constexpr std::int32_t kFirst = 0x10, kLast = 0x12, kEnd = 7;

struct TStatusCase {
    char status;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells; // every cell of the status
    QColor colour;
    const char *legend; // the entry's object name after "Legend"
    const char *legendText;
    const char *hover; // the text under the picture with the mouse on the last of the cells
};

std::vector<TStatusCase> Cases()
{
    std::vector<std::pair<std::int32_t, std::int32_t>> untried;
    for (std::int32_t sector = 0; sector < 7; ++sector)
        untried.emplace_back(0x12, sector);
    return {
        {'+', {{0x10, 0}, {0x10, 1}, {0x11, 5}, {0x11, 6}, {0x11, 7}}, TSectorMapWindow::kGood, "Good", "Good 5",
         "Track 00011 head 0 sector 007: good"},
        {'?', untried, TSectorMapWindow::kUntried, "NotTried", "Not tried 7", "Track 00012 head 0 sector 006: untried"},
        {'*', {{0x10, 2}, {0x10, 3}, {0x10, 7}}, TSectorMapWindow::kNonTrimmed, "NotTrimmed", "Not trimmed 3",
         "Track 00010 head 0 sector 007: not trimmed"},
        {'/', {{0x10, 4}, {0x10, 5}}, TSectorMapWindow::kNonScraped, "NotScraped", "Not scraped 2",
         "Track 00010 head 0 sector 005: not scraped"},
        {'-', {{0x10, 6}, {0x11, 0}, {0x11, 1}, {0x11, 2}, {0x11, 3}, {0x11, 4}, {0x12, 7}}, TSectorMapWindow::kBad, "Bad",
         "Bad 7", "Track 00012 head 0 sector 007: bad"},
    };
}

class SectorMapStatus : public testing::Test {
protected:
    void SetUp() override
    {
        TRangeMap map({kFirst, kLast, 0, 0, kEnd});
        for (const TStatusCase &c : Cases())
            for (const auto &[track, sector] : c.cells)
                map.Set(track, sector, c.status);
        window.ShowRange(std::move(map), false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QColor CellColour(std::int32_t track, std::int32_t sector)
    {
        return window.Grid()->grab().toImage().pixelColor(window.CellRect(track, sector).center());
    }
    QString LegendText(const QString &key)
    {
        auto *label = window.findChild<QLabel *>(QStringLiteral("Legend") + key);
        return label ? label->text() : QStringLiteral("(no entry)");
    }
    QString Hover() { return window.findChild<QLabel *>(QStringLiteral("SectorUnderMouse"))->text(); }
    QColor SwatchColour(const QString &key)
    {
        auto *swatch = window.findChild<QLabel *>(QStringLiteral("LegendSwatch") + key);
        if (!swatch)
            return {};
        const QImage image = swatch->grab().toImage();
        return image.pixelColor(image.rect().center());
    }

    TSectorMapWindow window;
};

TEST_F(SectorMapStatus, DrawsEachStatusInItsColourWithItsLegendEntry)
{
    const QImage image = window.Grid()->grab().toImage();
    std::vector<QColor> seen;
    for (const TStatusCase &c : Cases()) {
        SCOPED_TRACE(std::string("status ") + c.status);
        for (const QColor &other : seen)
            EXPECT_NE(c.colour, other) << "two statuses look alike";
        seen.push_back(c.colour);
        for (const auto &[track, sector] : c.cells)
            EXPECT_EQ(image.pixelColor(window.CellRect(track, sector).center()), c.colour)
                << "track " << track << " sector " << sector;
        EXPECT_EQ(LegendText(c.legend), c.legendText);
        EXPECT_EQ(SwatchColour(c.legend), c.colour);
        EXPECT_EQ(window.CountOf(c.status), static_cast<std::int64_t>(c.cells.size()));
        const auto [track, sector] = c.cells.back();
        QTest::mouseMove(window.Grid(), window.CellRect(track, sector).center());
        EXPECT_EQ(Hover(), c.hover);
    }
    // The track numbers are no sector.
    QTest::mouseMove(window.Grid(), window.TrackLabel(kFirst).Box.center());
    EXPECT_EQ(Hover(), "");
    EXPECT_EQ(LegendText("BeingRead"), "Being read");
    EXPECT_EQ(SwatchColour("BeingRead"), TSectorMapWindow::kCurrent);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("SectorCounts"))->text(), "24 sectors   20.8 % good");
}

// A job's changes move the counts from status to status; the sector being read is drawn as such
// whatever its status, which shows again once the job ends.
TEST_F(SectorMapStatus, FollowsChangesAndTheSectorBeingRead)
{
    window.SetJobState(true, 0x10, 2);
    EXPECT_EQ(CellColour(0x10, 2), TSectorMapWindow::kCurrent);
    window.Apply({{0x10, 2, '/'}, {0x10, 3, '-'}, {0x12, 0, '*'}, {0x12, 1, '+'}, {0x13, 0, '+'}});
    EXPECT_EQ(CellColour(0x10, 2), TSectorMapWindow::kCurrent);
    EXPECT_EQ(CellColour(0x10, 3), TSectorMapWindow::kBad);
    EXPECT_EQ(CellColour(0x12, 0), TSectorMapWindow::kNonTrimmed);
    EXPECT_EQ(CellColour(0x12, 1), TSectorMapWindow::kGood);
    EXPECT_EQ(LegendText("Good"), "Good 6");
    EXPECT_EQ(LegendText("NotTried"), "Not tried 5");
    EXPECT_EQ(LegendText("NotTrimmed"), "Not trimmed 2") << "one left, one come";
    EXPECT_EQ(LegendText("NotScraped"), "Not scraped 3");
    EXPECT_EQ(LegendText("Bad"), "Bad 8") << "track 13 is outside the range";

    window.SetJobState(false, 0x10, 2);
    EXPECT_EQ(CellColour(0x10, 2), TSectorMapWindow::kNonScraped);
}

} // namespace
