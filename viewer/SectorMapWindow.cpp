// SPDX-License-Identifier: MIT
#include "viewer/SectorMapWindow.h"

#include "viewer/CloseKeys.h"

#include "transfer/HexCodec.h"
#include "transfer/JobProgress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>

// Apart in lightness as well as hue, so that good, not trimmed and bad stay apart to the
// red-green colour-blind too; being read is as it always was.
const QColor TSectorMapWindow::kGood(30, 170, 80);
const QColor TSectorMapWindow::kUntried(90, 90, 90);
const QColor TSectorMapWindow::kNonTrimmed(250, 215, 60);
const QColor TSectorMapWindow::kNonScraped(150, 60, 200);
const QColor TSectorMapWindow::kBad(190, 20, 20);
const QColor TSectorMapWindow::kCurrent(64, 160, 255);
// Much darker than kBad, so that the stripes show on it.
const QColor TSectorMapWindow::kBadHatch(80, 0, 0);

// The order here is the order of the legend and the index into statusCounts_ and legendCounts_, so
// the three have to change together. Statics in one file are initialised in the order they are
// defined, so the colours above are ready when they are copied here.
const std::array<TSectorMapWindow::TStatusLook, 5> TSectorMapWindow::kStatuses{{
    {TSectorMap::kGood, kGood, "Good"},
    {TSectorMap::kUntried, kUntried, "Not tried"},
    {'*', kNonTrimmed, "Not trimmed"},
    {'/', kNonScraped, "Not scraped"},
    {TSectorMap::kBad, kBad, "Bad"},
}};

namespace {

// Zoom is the distance in pixels from one cell to the next, the gap between them included. At the
// first zoom of 12 a cell is 11 pixels wide with 1 left over.
constexpr int kMinZoom = 2, kMaxZoom = 40, kStartZoom = 12;
// Track numbers as the program names tracks: five hexadecimal digits at least.
constexpr int kTrackDigits = 5;

// A status outside the table gives -1, which callers have to test before using it as an index.
int IndexOf(char status)
{
    for (std::size_t i = 0; i < TSectorMapWindow::kStatuses.size(); ++i)
        if (TSectorMapWindow::kStatuses[i].Status == status)
            return static_cast<int>(i);
    return -1;
}

QColor ColourOf(char status)
{
    // An unknown status gets the untried colour, in step with the default word in WordOf.
    const int index = IndexOf(status);
    return index < 0 ? TSectorMapWindow::kUntried : TSectorMapWindow::kStatuses[static_cast<std::size_t>(index)].Colour;
}

// Words for use inside a sentence, so they are in lower case and kept apart from the legend's
// names.
const char *WordOf(char status)
{
    switch (status) {
    case TSectorMap::kGood:
        return "good";
    case TSectorMap::kBad:
        return "bad";
    case '*':
        return "not trimmed";
    case '/':
        return "not scraped";
    default:
        return "untried";
    }
}

QString TrackText(std::int32_t track)
{
    return QString::fromStdString(HexText(track, kTrackDigits));
}

// Bad cells are striped as well as red, so that they stand out without telling colours apart.
// The stripes run diagonally off the cell's centre, which keeps the plain colour.
void PaintHatch(QPainter &painter, const QRect &cell)
{
    // At zoom 2 and 3 the stripes would cover nearly all of the cell, so such cells stay plain
    // red; hatching begins at zoom 4.
    if (cell.width() < 4 || cell.height() < 4)
        return;
    painter.save();
    // The lines below run past the cell's far edges and rely on this clip to end there. The save
    // and restore around it keep the clip and the pen from reaching the next cell painted.
    painter.setClipRect(cell);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(TSectorMapWindow::kBadHatch, 0));
    // For an 11-pixel cell, 11 / 3 gives 3, raised to a step of 4, and the stripes start at 2, 6
    // and 10 along the top and left edges. Starting at half a step leaves the main diagonal, and
    // so the centre, free.
    const int step = std::max(4, cell.width() / 3), side = std::max(cell.width(), cell.height());
    for (int k = step / 2; k < side; k += step) {
        painter.drawLine(cell.left() + k, cell.top(), cell.left() + k + side, cell.top() + side);
        painter.drawLine(cell.left(), cell.top() + k, cell.left() + side, cell.top() + k + side);
    }
    painter.restore();
}

// A swatch of a legend entry: the colour with a thin frame, so that a light one shows on the window.
QPixmap Swatch(const QColor &colour, int side, const QColor &frame, bool hatched)
{
    QPixmap pixmap(side, side);
    // The whole square takes the frame's colour first; the fill one pixel in then leaves it
    // showing as a border.
    pixmap.fill(frame);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, side - 2, side - 2, colour);
    if (hatched)
        PaintHatch(painter, QRect(1, 1, side - 2, side - 2));
    return pixmap;
}

// The keyboard's cursor: a white ring inside the cell's edge and a black one round it (in the
// gap between cells), seen on every colour, the cell's middle left as it is.
void PaintCursor(QPainter &painter, const QRect &cell)
{
    // The black ring lies one pixel outside the cell, so a repaint of the cursor has to cover that
    // much more than the cell. Below zoom 5 there is no gap, and the ring falls on the
    // neighbouring cells.
    const QRect outer = cell.adjusted(-1, -1, 1, 1);
    for (const auto &[ring, colour] : {std::pair{outer, QColor(Qt::black)}, std::pair{cell, QColor(Qt::white)}}) {
        painter.fillRect(ring.left(), ring.top(), ring.width(), 1, colour);
        painter.fillRect(ring.left(), ring.bottom(), ring.width(), 1, colour);
        painter.fillRect(ring.left(), ring.top(), 1, ring.height(), colour);
        painter.fillRect(ring.right(), ring.top(), 1, ring.height(), colour);
    }
}

} // namespace

// The track numbers, then the cells, as tall as the range needs at the window's width.
class TSectorGrid : public QWidget {
public:
    explicit TSectorGrid(TSectorMapWindow &owner) : QWidget(&owner), owner_(owner)
    {
        // Without tracking, move events come just while a button is held, and the text for the
        // sector under the mouse would not follow it.
        setMouseTracking(true);
        setObjectName(QStringLiteral("SectorGrid"));
        // Focus by click as well as by Tab, so that the arrow keys work right after a click on the
        // map.
        setFocusPolicy(Qt::StrongFocus);
    }

    int zoom = kStartZoom;
    // The sector being read; -1 for the sector means there is none. SetJobState changes the pair
    // and repaints the cells it leaves and enters.
    std::int32_t curTrack = 0, curSector = -1;
    // The keyboard's cursor, on a sector of the range whenever the range has one.
    std::int32_t cursorTrack = 0, cursorSector = 0;

    // The column of track numbers left of the cells: as wide as the range's widest number.
    int Margin() const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (span.Tracks() == 0)
            return 0;
        const QFontMetrics metrics(font());
        // Both ends are measured, since in a proportional font the larger number need not be the
        // wider one.
        return std::max(metrics.horizontalAdvance(TrackText(span.FirstTrack)),
                        metrics.horizontalAdvance(TrackText(span.LastTrack)))
               + 2 * kLabelPad;
    }
    // A track longer than the window is wide wraps into rows of equal length, with a gap
    // after it so that each track's rows stay together.
    int Columns() const
    {
        // Counted from sector 0 even if the first track starts later, so that all tracks share one
        // column count. The sum is in 64 bits because EndSector may be 7FFFFFFF.
        const std::int64_t full = std::int64_t{owner_.map_.Span().EndSector} + 1;
        // At least one column, even when the window is narrower than the margin.
        const std::int64_t widest = std::max(1, (width() - Margin()) / zoom);
        // The rows needed at full width are found first, then the sectors are spread over them.
        // With 20 sectors and room for 12, two rows are needed and the result is 10 columns: rows
        // of 10 and 10 instead of 12 and 8.
        const std::int64_t rows = std::max<std::int64_t>(1, (full + widest - 1) / widest);
        return static_cast<int>(std::max<std::int64_t>(1, (full + rows - 1) / rows));
    }
    int Gap() const
    {
        // Tracks that fit in one row need no gap. Wrapped ones get half a cell, 6 pixels at zoom
        // 12, and at least 2.
        const std::int64_t full = std::int64_t{owner_.map_.Span().EndSector} + 1;
        return full > Columns() ? std::max(2, zoom / 2) : 0;
    }
    std::int64_t SectorsOf(std::int32_t track) const
    {
        // The first track may start past sector 0 and then has fewer sectors than the rest. The
        // lower bound of 0 covers a start beyond EndSector.
        const TRangeSpan &span = owner_.map_.Span();
        return std::max<std::int64_t>(0, std::int64_t{span.EndSector} - span.FirstSectorOf(track) + 1);
    }
    // Rounded up, so a partly filled last row counts as a row.
    std::int64_t RowsOf(std::int32_t track) const { return (SectorsOf(track) + Columns() - 1) / Columns(); }
    std::int64_t HeightOf(std::int32_t track) const { return RowsOf(track) * zoom + Gap(); }
    // Every track after the first starts at sector 0; named so, not as track FirstTrack + 1,
    // which does not exist past 7FFFFFFF.
    std::int64_t LaterTrackHeight() const
    {
        const std::int64_t sectors = std::int64_t{owner_.map_.Span().EndSector} + 1;
        return (sectors + Columns() - 1) / Columns() * zoom + Gap();
    }
    std::int64_t TopOf(std::int64_t track) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (track <= span.FirstTrack)
            return 0;
        // Just the first track can differ in height, so any later top is found by multiplication
        // instead of a sum over tracks. Take zoom 12, 10 columns, EndSector 19 and a first track
        // starting at sector 15: it is 12 + 6 = 18 high, later ones are 24 + 6 = 30, and the third
        // track's top is 18 + 30 = 48.
        return HeightOf(span.FirstTrack) + (track - span.FirstTrack - 1) * LaterTrackHeight();
    }
    std::int64_t Height() const
    {
        const TRangeSpan &span = owner_.map_.Span();
        return span.Tracks() == 0 ? 0 : TopOf(span.LastTrack) + HeightOf(span.LastTrack);
    }
    // The track whose rows or gap hold a height.
    std::int32_t TrackAt(std::int64_t y) const
    {
        // The inverse of TopOf. The range must not be empty, which callers check first. A height
        // below the last row gives a track past LastTrack, so callers have to limit or reject the
        // result.
        const TRangeSpan &span = owner_.map_.Span();
        if (y < HeightOf(span.FirstTrack))
            return span.FirstTrack;
        // In 64 bits: below the last track 7FFFFFFF there is no track FirstTrack + 1.
        const std::int64_t track = std::int64_t{span.FirstTrack} + 1 + (y - HeightOf(span.FirstTrack)) / LaterTrackHeight();
        // With the heights worked out at TopOf, y = 50 gives 1 + (50 - 18) / 30 = 2 tracks after
        // the first. The limit keeps a far larger result from wrapping to a negative track in the
        // cast.
        return static_cast<std::int32_t>(std::min<std::int64_t>(track, INT32_MAX));
    }
    // To be called whenever the range, the zoom or the width changes, since the number of rows
    // depends on all three. The minimum height is what gives the scroll area something to scroll;
    // its limit of 16 million stays below the largest size Qt allows a widget.
    void Relayout()
    {
        // Room below the last row for the half of a label that may reach past it.
        setMinimumHeight(static_cast<int>(std::min<std::int64_t>(Height() + LabelPitch() / 2, 16'000'000)));
        update();
    }
    // The cursor's cell with its ring, drawn anew.
    void UpdateCursorCell() { update(Cell(cursorTrack, cursorSector).adjusted(-1, -1, 1, 1)); }
    QRect Cell(std::int32_t track, std::int32_t sector) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        // An empty rectangle stands for a sector outside the range. Callers may pass it to
        // update(), which then repaints nothing, or test it with isEmpty().
        if (!span.Holds(track, sector))
            return {};
        // Positions count from the first sector the track has in the range. If the range starts at
        // sector 15, sector 17 of that track has index 2 and stands in the third column.
        const std::int64_t index = std::int64_t{sector} - span.FirstSectorOf(track);
        const std::int64_t top = TopOf(track) + index / Columns() * zoom;
        // On cells under 5 pixels a gap would take too much of the colour, so they touch.
        const int gap = zoom >= 5 ? 1 : 0;
        return {Margin() + static_cast<int>(index % Columns()) * zoom, static_cast<int>(top), zoom - gap, zoom - gap};
    }
    // The track and sector under a point; false outside the range and between tracks.
    bool At(const QPoint &point, std::int32_t &track, std::int32_t &sector) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        const int x = point.x() - Margin();
        // The right edge has to be checked here: beyond the last column, x / zoom would run on
        // into the sectors of the next row.
        if (span.Tracks() == 0 || x < 0 || point.y() < 0 || x >= Columns() * zoom)
            return false;
        const std::int32_t t = TrackAt(point.y());
        if (t > span.LastTrack)
            return false;
        // Below the track's last row this gives a row number of RowsOf or more, which is how the
        // gap is recognised. With two rows at zoom 12, heights 24 to 29 give row 2 and are
        // rejected.
        const std::int64_t row = (point.y() - TopOf(t)) / zoom;
        const std::int64_t index = row * Columns() + x / zoom;
        // The second test catches the blank places after the last sector of a short row. The
        // caller's variables stay untouched on every false return.
        if (row >= RowsOf(t) || index >= SectorsOf(t))
            return false;
        track = t;
        sector = static_cast<std::int32_t>(span.FirstSectorOf(t) + index);
        return true;
    }

    // Labels stand a digit's height and a little apart: every track when its rows are that tall
    // (as at the window's first zoom), else every 2nd, 4th, 8th... track, so that the labelled
    // numbers stay round in hexadecimal.
    int LabelPitch() const { return QFontMetrics(font()).capHeight() + 2; }
    std::int64_t LabelStride() const
    {
        const std::int64_t pitch = std::max<std::int64_t>(1, LaterTrackHeight());
        std::int64_t stride = 1;
        // With tracks 2 pixels high and a label pitch of 11, the stride goes 1, 2, 4, 8 and stops,
        // as 8 * 2 = 16 is enough. The bound of 2^31 is above any track number, so the loop ends
        // for small heights too.
        while (stride * pitch < LabelPitch() && stride < (std::int64_t{1} << 31))
            stride *= 2;
        return stride;
    }
    // The first track is always labelled, so that the top rows are named; a round number too
    // near its label gives way to it.
    bool Labelled(std::int64_t track) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (track < span.FirstTrack || track > span.LastTrack)
            return false;
        if (track == span.FirstTrack)
            return true;
        const std::int64_t stride = LabelStride();
        if (track % stride != 0)
            return false;
        // Multiples of the stride are far enough from one another, so just the first one after
        // FirstTrack can collide with its label. For FirstTrack 6 and stride 8 that is track 8: at
        // 2 pixels a track it would overlap and is left out, and 16 is the next one labelled.
        return track != (span.FirstTrack / stride + 1) * stride
               || LabelBox(static_cast<std::int32_t>(track)).top() > LabelBox(span.FirstTrack).bottom() + 1;
    }
    // The digits' box: right-aligned against the cells, centred on the track's first row.
    QRect LabelBox(std::int32_t track) const
    {
        const QFontMetrics metrics(font());
        const QString text = TrackText(track);
        const int width = metrics.horizontalAdvance(text), height = metrics.capHeight();
        // Half of the first row's height; a track without rows contributes 0.
        const std::int64_t middle = TopOf(track) + std::min<std::int64_t>(zoom, HeightOf(track) - Gap()) / 2;
        // At zoom 2 with digits 9 high the label would start at 1 - 4 = -3 and lose its top, so it
        // is moved down to 0.
        const std::int64_t top = std::max<std::int64_t>(0, middle - height / 2);
        return {Margin() - kLabelPad - width, static_cast<int>(top), width, height};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        const TRangeSpan &span = owner_.map_.Span();
        if (span.Tracks() == 0)
            return;
        // The area may reach below the last row, where TrackAt goes past the range.
        const std::int32_t last = std::min(span.LastTrack, TrackAt(event->rect().bottom()));
        // 64-bit counters: a span may end at track or sector 7FFFFFFF.
        for (std::int64_t t = TrackAt(event->rect().top()); t <= last; ++t)
            for (std::int64_t s = span.FirstSectorOf(static_cast<std::int32_t>(t)); s <= span.EndSector; ++s) {
                const auto track = static_cast<std::int32_t>(t), sector = static_cast<std::int32_t>(s);
                const QRect cell = Cell(track, sector);
                if (cell.bottom() < event->rect().top())
                    continue;
                // Sectors run downwards through a track's rows, so the first cell below the area
                // ends the work on this track. Cells above the area are merely skipped.
                if (cell.top() > event->rect().bottom())
                    break;
                const bool current = track == curTrack && sector == curSector;
                const char status = owner_.map_.Status(track, sector);
                // The colour for being read replaces the status colour, and the hatching with it.
                painter.fillRect(cell, current ? TSectorMapWindow::kCurrent : ColourOf(status));
                if (!current && status == TSectorMap::kBad)
                    PaintHatch(painter, cell);
            }
        // Painted after all the cells, because its outer ring may lie on neighbours that would
        // otherwise be drawn over it.
        if (hasFocus() && span.Holds(cursorTrack, cursorSector))
            PaintCursor(painter, Cell(cursorTrack, cursorSector));
        PaintLabels(painter, event->rect());
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        // The ring is shown just while the grid has the focus, so gaining or losing it has to
        // repaint the cell.
        UpdateCursorCell();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        UpdateCursorCell();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        std::int32_t track = 0, sector = 0;
        // A press in the margin, in a gap or outside the range leaves the cursor where it is.
        if (event->button() == Qt::LeftButton && At(event->position().toPoint(), track, sector))
            owner_.SetCursor(track, sector);
        QWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const TRangeSpan &span = owner_.map_.Span();
        // The zoom keys come before the test for an empty range, so they work without a map as
        // well.
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // A quarter of the present zoom, and at least 1: from 12 to 15, from 2 to 3. SetZoom
            // keeps the result within its limits.
            owner_.SetZoom(zoom + std::max(1, zoom / 4));
            return;
        case Qt::Key_Minus:
            owner_.SetZoom(zoom - std::max(1, zoom / 4));
            return;
        default:
            break;
        }
        if (span.Tracks() == 0)
            return QWidget::keyPressEvent(event);
        std::int32_t track = cursorTrack;
        // The moves below work on the position within the track and turn it back into a sector at
        // the end, so none of them has to know where the first track starts.
        std::int64_t index = std::int64_t{cursorSector} - span.FirstSectorOf(track);
        const std::int64_t columns = Columns();
        switch (event->key()) {
        case Qt::Key_Left:
            // From a track's first sector the cursor goes to the last sector of the track before;
            // at the start of the range it stays.
            if (index > 0)
                --index;
            else if (track > span.FirstTrack)
                index = SectorsOf(--track) - 1;
            break;
        case Qt::Key_Right:
            if (index + 1 < SectorsOf(track))
                ++index;
            else if (track < span.LastTrack)
                ++track, index = 0;
            break;
        case Qt::Key_Up:
            // A row up: within a wrapped track, else the last row of the track before.
            if (index >= columns)
                index -= columns;
            else if (track > span.FirstTrack) {
                const std::int64_t column = index;
                --track;
                // The same column in the last row, or the last sector if that row is shorter. With
                // 17 sectors in 9 columns, Up from column 8 aims at index 9 + 8 = 17 and lands on
                // 16.
                index = std::min((RowsOf(track) - 1) * columns + column, SectorsOf(track) - 1);
            }
            break;
        case Qt::Key_Down:
            // Rows are compared, not sectors, so that a short last row can still be entered: with
            // 17 sectors in 9 columns, Down from index 8 aims at 17 and stops at 16 in the same
            // track.
            if (index / columns + 1 < RowsOf(track))
                index = std::min(index + columns, SectorsOf(track) - 1);
            else if (track < span.LastTrack) {
                const std::int64_t column = index % columns;
                ++track;
                index = std::min(column, SectorsOf(track) - 1);
            }
            break;
        case Qt::Key_Home:
            track = span.FirstTrack, index = 0;
            break;
        case Qt::Key_End:
            track = span.LastTrack, index = SectorsOf(track) - 1;
            break;
        default:
            return QWidget::keyPressEvent(event);
        }
        // SetCursor also scrolls the new cell into view and updates the text, so the keys need no
        // more than this.
        owner_.SetCursor(track, static_cast<std::int32_t>(span.FirstSectorOf(track) + index));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A new width may change the number of columns, and with it the height of the whole map.
        Relayout();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        std::int32_t track = 0, sector = 0;
        if (At(event->position().toPoint(), track, sector))
            owner_.ShowHover(track, sector);
        else
            owner_.ShowHover(-1, -1);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // Qt reports 120 for one notch of a common wheel. Smaller movements give 0 steps and leave
        // the zoom alone.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            owner_.SetZoom(zoom + steps * std::max(1, zoom / 4));
        // Accepted even without a step, so that the scroll area does not scroll on the same event.
        event->accept();
    }

private:
    static constexpr int kLabelPad = 4;

    // A label may stand a little above or below its track's rows: look a label's pitch beyond the area.
    void PaintLabels(QPainter &painter, const QRect &area) const
    {
        // A repaint of cells alone does not touch the margin, and no label has to be measured for
        // it.
        if (area.left() >= Margin())
            return;
        const std::int64_t first = TrackAt(std::max(0, area.top() - LabelPitch()));
        // The limit to the last used height keeps TrackAt inside the range, although the widget
        // reaches a little lower.
        const std::int64_t last = TrackAt(std::min(std::int64_t{area.bottom()} + LabelPitch(), Height() - 1));
        const std::int64_t stride = LabelStride();
        painter.setPen(palette().color(QPalette::WindowText));
        // The first track in view is tried as it is, since it may be the range's first, labelled
        // whatever its number. After it the loop goes from multiple to multiple: from 5 with
        // stride 4 to 8, then 12.
        for (std::int64_t t = first; t <= last; t = (t / stride + 1) * stride)
            if (Labelled(t)) {
                const QRect box = LabelBox(static_cast<std::int32_t>(t));
                // drawText takes the baseline, which lies just under the box.
                painter.drawText(box.left(), box.bottom() + 1, TrackText(static_cast<std::int32_t>(t)));
                // A label taller than the rows points at its own.
                if (stride > 1) {
                    // The tick is at the middle of the track's first row, even where the label was
                    // moved down from the top edge.
                    const int y = static_cast<int>(TopOf(t)) + zoom / 2;
                    painter.drawLine(Margin() - kLabelPad + 1, y, Margin() - 1, y);
                }
            }
    }

    // The range and the statuses are read from the window at each use and not copied, so a new map
    // needs just a Relayout and a check of the cursor.
    TSectorMapWindow &owner_;
};

TSectorMapWindow::TSectorMapWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("SectorMapWindow"));
    setWindowTitle(QStringLiteral("Sector Map"));
    grid_ = new TSectorGrid(*this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(grid_);
    // The grid takes the width of the view, from which Columns works, while its minimum height
    // makes the view scroll vertically.
    scroll_->setWidgetResizable(true);
    // Tracks wrap to the width, so there is nothing to reach sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("SectorCounts"));
    hover_ = new QLabel(this);
    hover_->setObjectName(QStringLiteral("SectorUnderMouse"));
    open_ = new QPushButton(QStringLiteral("&Open Maps..."), this);
    open_->setObjectName(QStringLiteral("OpenMaps"));
    connect(open_, &QPushButton::clicked, this, [this] { OpenMaps(); });
    cursor_ = new QLabel(this);
    cursor_->setObjectName(QStringLiteral("SectorCursor"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(counts_, 1);
    bottom->addWidget(open_);
    bottom->addWidget(MakeCloseButton(*this));
    auto *status = new QHBoxLayout;
    status->addWidget(hover_, 1);
    status->addWidget(cursor_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll_, 1);
    layout->addLayout(status);
    // BuildLegend adds to the layout already set on the window, so it has to run after that is
    // made; its place in this order puts the legend above the buttons.
    BuildLegend();
    layout->addLayout(bottom);
    resize(520, 420);
    // Last, as it writes into the labels of the legend and the count line made above.
    CountAll();
}

// Three entries a row: each status's swatch, name and count, and the swatch of the sector being read.
void TSectorMapWindow::BuildLegend()
{
    auto *legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("SectorLegend"));
    auto *grid = new QGridLayout(legend);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    const int side = std::max(10, fontMetrics().height() - 4);
    const QColor frame = palette().color(QPalette::WindowText);
    // An entry takes two grid columns, swatch and text: entry 4 goes to row 1, columns 2 and 3.
    // The spare width goes to the text columns, which keeps the swatches next to their names.
    auto add = [&](int index, const QColor &colour, const QString &key, QLabel *text) {
        auto *swatch = new QLabel(legend);
        swatch->setObjectName(QStringLiteral("LegendSwatch") + key);
        swatch->setPixmap(Swatch(colour, side, frame, colour == kBad));
        text->setObjectName(QStringLiteral("Legend") + key);
        grid->addWidget(swatch, index / 3, index % 3 * 2);
        grid->addWidget(text, index / 3, index % 3 * 2 + 1);
        grid->setColumnStretch(index % 3 * 2 + 1, 1);
    };
    for (std::size_t i = 0; i < kStatuses.size(); ++i) {
        // Left without text here; ShowCounts fills in the name and the number.
        legendCounts_[i] = new QLabel(legend);
        // "Not tried": "LegendNotTried".
        QString key;
        for (const QString &word : QString::fromLatin1(kStatuses[i].Name).split(QChar(' ')))
            key += word.left(1).toUpper() + word.mid(1);
        add(static_cast<int>(i), kStatuses[i].Colour, key, legendCounts_[i]);
    }
    // The sixth entry has no count and no place in kStatuses, since being read is a state of the
    // job and not a status in the map.
    add(static_cast<int>(kStatuses.size()), kCurrent, QStringLiteral("BeingRead"),
        new QLabel(QStringLiteral("Being read"), legend));
    layout()->addWidget(legend);
}

void TSectorMapWindow::ShowRange(TRangeMap map, bool fromJob)
{
    map_ = std::move(map);
    fromJob_ = fromJob;
    // Resets a title naming a folder, so OpenMaps has to set its own after this call.
    setWindowTitle(QStringLiteral("Sector Map"));
    grid_->Relayout();
    CountAll();
    const TRangeSpan &span = map_.Span();
    // The user's place is kept where the new range has it; otherwise the cursor goes to the
    // range's start. With an empty range SetCursor scrolls nowhere and the text is cleared.
    if (span.Holds(grid_->cursorTrack, grid_->cursorSector))
        ShowCursor();
    else
        SetCursor(span.FirstTrack, span.FirstSector);
}

void TSectorMapWindow::Apply(const std::vector<TSectorChange> &changes)
{
    if (changes.empty())
        return;
    // Counted change by change: a recount would walk every map's blocks at each refresh.
    for (const TSectorChange &change : changes) {
        // Changes outside the shown range must not reach the counts, which cover that range alone.
        if (!map_.Span().Holds(change.Track, change.Sector))
            continue;
        // The old status has to be read before Set replaces it. A sector that comes twice in one
        // batch still counts once: untried to bad to good takes one from untried, adds one to bad
        // and takes it off again, and adds one to good.
        if (const int before = IndexOf(map_.Status(change.Track, change.Sector)); before >= 0)
            --statusCounts_[static_cast<std::size_t>(before)];
        map_.Set(change.Track, change.Sector, change.Status);
        // Read back from the map instead of taken from the change, so the counts follow what the
        // map now holds.
        if (const int after = IndexOf(map_.Status(change.Track, change.Sector)); after >= 0)
            ++statusCounts_[static_cast<std::size_t>(after)];
        grid_->update(grid_->Cell(change.Track, change.Sector));
    }
    ShowCounts();
    // The cursor's sector may be among the changed ones, and its text names the status.
    ShowCursor();
}

void TSectorMapWindow::SetJobState(bool running, std::int32_t track, std::int32_t sector)
{
    // Other maps cannot be opened while a job is running.
    open_->setEnabled(!running);
    if (!running)
        sector = -1;
    if (track == grid_->curTrack && sector == grid_->curSector)
        return;
    // The old cell is marked for repainting while its position is still known; after the
    // assignment it would keep the colour for being read.
    grid_->update(grid_->Cell(grid_->curTrack, grid_->curSector));
    grid_->curTrack = track;
    grid_->curSector = sector;
    grid_->update(grid_->Cell(track, sector));
    ShowCursor();
}

QRect TSectorMapWindow::CellRect(std::int32_t track, std::int32_t sector) const
{
    // In the grid's own coordinates, not the window's, and empty for a sector outside the range.
    return grid_->Cell(track, sector);
}

TSectorMapWindow::TTrackLabel TSectorMapWindow::TrackLabel(std::int32_t track) const
{
    // An empty text and box mean that the track has no label at the present zoom.
    if (!grid_->Labelled(track))
        return {};
    return {TrackText(track), grid_->LabelBox(track)};
}

std::int64_t TSectorMapWindow::CountOf(char status) const
{
    // Answered from the running counts, without a walk through the map; an unknown status gives 0.
    const int index = IndexOf(status);
    return index < 0 ? 0 : statusCounts_[static_cast<std::size_t>(index)];
}

QWidget *TSectorMapWindow::Grid() const
{
    return grid_;
}

int TSectorMapWindow::Zoom() const
{
    return grid_->zoom;
}

void TSectorMapWindow::SetZoom(int pixels)
{
    pixels = std::clamp(pixels, kMinZoom, kMaxZoom);
    // At either limit further steps end here, without a new layout.
    if (pixels == grid_->zoom)
        return;
    grid_->zoom = pixels;
    grid_->Relayout();
}

void TSectorMapWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Sent when the user closes the window as well as when code hides it.
    emit hidden();
}

void TSectorMapWindow::OpenMaps()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Maps"), QString(),
                                                      QStringLiteral("Track files and maps (*.trk *.map);;All files (*)"));
    // An empty path means the dialog was cancelled; the map stays as it was.
    if (path.isEmpty())
        return Refocus();
    try {
        // The map is built before ShowRange is entered, so if that throws, the old map, counts and
        // title remain.
        ShowRange(RangeMapFromFolder(QFileInfo(path).absoluteFilePath().toStdString()), false);
        setWindowTitle(QStringLiteral("Sector Map - %1").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    } catch (const std::exception &error) {
        QMessageBox::warning(this, QStringLiteral("Sector Map"), QString::fromStdString(error.what()));
    }
    Refocus();
}

// The dialog gone, the map is the window the user works in again.
void TSectorMapWindow::Refocus()
{
    raise();
    activateWindow();
    // The keys go to the grid again, and its cursor ring shows.
    grid_->setFocus();
}

void TSectorMapWindow::CountAll()
{
    // Counts the whole map once per status, which is why it runs for a new range and Apply adjusts
    // the counts from there.
    for (std::size_t i = 0; i < kStatuses.size(); ++i)
        statusCounts_[i] = map_.Count(kStatuses[i].Status);
    ShowCounts();
}

void TSectorMapWindow::ShowCounts()
{
    for (std::size_t i = 0; i < kStatuses.size(); ++i)
        legendCounts_[i]->setText(QStringLiteral("%1 %2").arg(QString::fromLatin1(kStatuses[i].Name),
                                                             QString::fromStdString(GroupedNumber(statusCounts_[i]))));
    const std::int64_t all = map_.Span().Sectors();
    QString text = QStringLiteral("%1 sectors").arg(QString::fromStdString(GroupedNumber(all)));
    // An empty range has no percentage, and the test avoids dividing by zero. The second % is not
    // followed by a digit, so arg() leaves it as text; 1 good sector of 3 reads 33.3 % good.
    if (all > 0)
        text += QStringLiteral("   %1 % good").arg(100.0 * double(map_.Good()) / double(all), 0, 'f', 1);
    counts_->setText(text);
}

QString TSectorMapWindow::SectorText(std::int32_t track, std::int32_t sector) const
{
    // The status is looked up just for a sector not being read. Callers make sure that the range
    // holds the sector.
    const bool current = track == grid_->curTrack && sector == grid_->curSector;
    return QStringLiteral("Track %1 head %2 sector %3: %4")
        .arg(QString::fromStdString(HexText(track, 5)), QString::fromStdString(HexText(map_.Span().Head, 1)),
             QString::fromStdString(HexText(sector, 3)),
             current ? QStringLiteral("being read") : QString::fromLatin1(WordOf(map_.Status(track, sector))));
}

void TSectorMapWindow::ShowHover(std::int32_t track, std::int32_t sector)
{
    if (sector < 0) {
        hover_->clear();
        return;
    }
    hover_->setText(SectorText(track, sector));
}

void TSectorMapWindow::SetCursor(std::int32_t track, std::int32_t sector)
{
    // Repainted before and after the move: the first call removes the old ring, the second draws
    // the new one.
    grid_->UpdateCursorCell();
    grid_->cursorTrack = track;
    grid_->cursorSector = sector;
    grid_->UpdateCursorCell();
    const QRect cell = grid_->Cell(track, sector);
    // The margins are measured from the cell's centre. At zoom 12 they are 13 pixels, while the
    // cell with its ring reaches about 6, so a strip of the neighbours is in view too.
    if (!cell.isEmpty())
        scroll_->ensureVisible(cell.center().x(), cell.center().y(), cell.width() + 2, cell.height() + 2);
    ShowCursor();
}

void TSectorMapWindow::ShowCursor()
{
    // True for an empty range, where the cursor's numbers name no sector.
    if (!map_.Span().Holds(grid_->cursorTrack, grid_->cursorSector)) {
        cursor_->clear();
        return;
    }
    cursor_->setText(QStringLiteral("Cursor: ") + SectorText(grid_->cursorTrack, grid_->cursorSector));
}

std::pair<std::int32_t, std::int32_t> TSectorMapWindow::Cursor() const
{
    // These may lie outside the range when it is empty.
    return {grid_->cursorTrack, grid_->cursorSector};
}
