// SPDX-License-Identifier: MIT
// The track numbers beside the sector map's rows, on the offscreen platform: each labelled
// track's number in hexadecimal beside its first row, drawn where it is said to be, and labels
// every track where the rows are tall enough, else every few tracks, never overlapping.
#include "viewer/SectorMapWindow.h"

#include <QFontDatabase>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TLabelCase {
    const char *name;
    TRangeSpan span;
    int zoom;
    bool everyTrack;
};

const TLabelCase kCases[] = {
    {"tall rows", {0x10, 0x12, 0, 0, 7}, 30, true},
    {"tracks wrapped into rows", {0x2F0, 0x2F3, 1, 5, 999}, 12, true},
    {"thin rows of a wide range", {0, 0x3FF, 0, 0, 15}, 2, false},
    {"thin rows from an odd track", {0x13, 0x2A0, 0, 0, 15}, 2, false},
    {"the highest tracks", {0x7FFFFF00, 0x7FFFFFFF, 0, 0, 7}, 3, false},
    {"the last track alone", {0x7FFFFFFF, 0x7FFFFFFF, 0, 3, 7}, 30, true},
};

// Any pixel of the box unlike the window's background: the digits are drawn there.
bool Inked(const QImage &image, const QRect &box, const QColor &background)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

TEST(SectorMapTrackLabels, NameTheRowsBesideThem)
{
    const bool drawsText = !QFontDatabase::families().isEmpty(); // none under the suite's Wine runs
    for (const TLabelCase &c : kCases) {
        SCOPED_TRACE(c.name);
        TSectorMapWindow window;
        window.ShowRange(TRangeMap(c.span), false);
        window.SetZoom(c.zoom);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.Grid()->grab().toImage();
        const QColor background = window.Grid()->palette().color(QPalette::Window);

        std::vector<std::int64_t> labelled;
        QRect previous;
        for (std::int64_t t = c.span.FirstTrack; t <= c.span.LastTrack; ++t) {
            const auto track = static_cast<std::int32_t>(t);
            const TSectorMapWindow::TTrackLabel label = window.TrackLabel(track);
            if (label.Text.isEmpty())
                continue;
            labelled.push_back(t);
            const QRect row = window.CellRect(track, c.span.FirstSectorOf(track));
            EXPECT_EQ(label.Text, QStringLiteral("%1").arg(t, 5, 16, QChar('0')).toUpper());
            EXPECT_GE(label.Box.left(), 0) << label.Text.toStdString();
            EXPECT_LT(label.Box.right(), row.left()) << label.Text.toStdString() << " left of the cells";
            EXPECT_LE(std::abs(label.Box.center().y() - row.center().y()), label.Box.height() / 2 + 1)
                << label.Text.toStdString() << " level with its first row";
            EXPECT_TRUE(previous.isNull() || label.Box.top() > previous.bottom())
                << label.Text.toStdString() << " clear of the label above";
            if (drawsText) {
                EXPECT_TRUE(Inked(image, label.Box, background)) << label.Text.toStdString() << " drawn";
            }
            previous = label.Box;
        }
        ASSERT_FALSE(labelled.empty());
        EXPECT_EQ(labelled.front(), c.span.FirstTrack) << "the top rows are named";
        if (c.everyTrack) {
            EXPECT_EQ(static_cast<std::int64_t>(labelled.size()), c.span.Tracks());
            continue;
        }
        // Every few tracks, at round numbers, no more than two labels' height apart.
        ASSERT_GE(labelled.size(), 3u);
        const std::int64_t stride = labelled[2] - labelled[1];
        EXPECT_GT(stride, 1);
        for (std::size_t i = 1; i < labelled.size(); ++i) {
            EXPECT_EQ(labelled[i] % stride, 0) << labelled[i];
            if (i == 1)
                continue; // after the first track's label, which a round number may give way to
            EXPECT_EQ(labelled[i] - labelled[i - 1], stride);
            const int apart = window.TrackLabel(static_cast<std::int32_t>(labelled[i])).Box.top()
                              - window.TrackLabel(static_cast<std::int32_t>(labelled[i - 1])).Box.top();
            EXPECT_LE(apart, 2 * (previous.height() + 4)) << labelled[i];
        }
    }
}

} // namespace
