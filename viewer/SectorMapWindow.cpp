#include "viewer/SectorMapWindow.h"

#include "transfer/HexCodec.h"
#include "transfer/JobProgress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

const QColor TSectorMapWindow::kGood(32, 200, 32);
const QColor TSectorMapWindow::kBad(224, 32, 32);
const QColor TSectorMapWindow::kUntried(72, 72, 72);
const QColor TSectorMapWindow::kCurrent(64, 160, 255);

namespace {

constexpr int kMinZoom = 2, kMaxZoom = 40, kStartZoom = 12;

QColor ColourOf(char status)
{
    return status == TSectorMap::kGood  ? TSectorMapWindow::kGood
           : status == TSectorMap::kBad ? TSectorMapWindow::kBad
                                        : TSectorMapWindow::kUntried;
}

const char *WordOf(char status)
{
    return status == TSectorMap::kGood ? "good" : status == TSectorMap::kBad ? "bad" : "untried";
}

} // namespace

// The cells themselves, as tall as the range needs at the window's width.
class TSectorGrid : public QWidget {
public:
    explicit TSectorGrid(TSectorMapWindow &owner) : QWidget(&owner), owner_(owner)
    {
        setMouseTracking(true);
        setObjectName(QStringLiteral("SectorGrid"));
    }

    int zoom = kStartZoom;
    std::int32_t curTrack = 0, curSector = -1;

    // A track longer than the window is wide wraps into rows of equal length, with a gap
    // after it so that each track's rows stay together.
    int Columns() const
    {
        const std::int64_t full = std::int64_t{owner_.map_.Span().EndSector} + 1;
        const std::int64_t widest = std::max(1, width() / zoom);
        const std::int64_t rows = std::max<std::int64_t>(1, (full + widest - 1) / widest);
        return static_cast<int>(std::max<std::int64_t>(1, (full + rows - 1) / rows));
    }
    int Gap() const
    {
        const std::int64_t full = std::int64_t{owner_.map_.Span().EndSector} + 1;
        return full > Columns() ? std::max(2, zoom / 2) : 0;
    }
    std::int64_t SectorsOf(std::int32_t track) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        return std::max<std::int64_t>(0, std::int64_t{span.EndSector} - span.FirstSectorOf(track) + 1);
    }
    std::int64_t RowsOf(std::int32_t track) const { return (SectorsOf(track) + Columns() - 1) / Columns(); }
    std::int64_t HeightOf(std::int32_t track) const { return RowsOf(track) * zoom + Gap(); }
    std::int64_t TopOf(std::int32_t track) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (track <= span.FirstTrack)
            return 0;
        return HeightOf(span.FirstTrack) + std::int64_t{track - span.FirstTrack - 1} * HeightOf(span.FirstTrack + 1);
    }
    std::int64_t Height() const
    {
        const TRangeSpan &span = owner_.map_.Span();
        return span.Tracks() == 0 ? 0 : TopOf(span.LastTrack) + HeightOf(span.LastTrack);
    }
    // The track whose rows or gap hold a height.
    std::int32_t TrackAt(std::int64_t y) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (y < HeightOf(span.FirstTrack))
            return span.FirstTrack;
        return static_cast<std::int32_t>(span.FirstTrack + 1 + (y - HeightOf(span.FirstTrack)) / HeightOf(span.FirstTrack + 1));
    }
    void Relayout()
    {
        setMinimumHeight(static_cast<int>(std::min<std::int64_t>(Height(), 16'000'000)));
        update();
    }
    QRect Cell(std::int32_t track, std::int32_t sector) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (!span.Holds(track, sector))
            return {};
        const std::int64_t index = std::int64_t{sector} - span.FirstSectorOf(track);
        const std::int64_t top = TopOf(track) + index / Columns() * zoom;
        const int gap = zoom >= 5 ? 1 : 0;
        return {static_cast<int>(index % Columns()) * zoom, static_cast<int>(top), zoom - gap, zoom - gap};
    }
    // The track and sector under a point; false outside the range and between tracks.
    bool At(const QPoint &point, std::int32_t &track, std::int32_t &sector) const
    {
        const TRangeSpan &span = owner_.map_.Span();
        if (span.Tracks() == 0 || point.x() < 0 || point.y() < 0 || point.x() >= Columns() * zoom)
            return false;
        const std::int32_t t = TrackAt(point.y());
        if (t > span.LastTrack)
            return false;
        const std::int64_t row = (point.y() - TopOf(t)) / zoom;
        const std::int64_t index = row * Columns() + point.x() / zoom;
        if (row >= RowsOf(t) || index >= SectorsOf(t))
            return false;
        track = t;
        sector = static_cast<std::int32_t>(span.FirstSectorOf(t) + index);
        return true;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        const TRangeSpan &span = owner_.map_.Span();
        if (span.Tracks() == 0)
            return;
        const std::int32_t last = std::min(span.LastTrack, TrackAt(event->rect().bottom()));
        // 64-bit counters: a span may end at track or sector 7FFFFFFF.
        for (std::int64_t t = TrackAt(event->rect().top()); t <= last; ++t)
            for (std::int64_t s = span.FirstSectorOf(static_cast<std::int32_t>(t)); s <= span.EndSector; ++s) {
                const auto track = static_cast<std::int32_t>(t), sector = static_cast<std::int32_t>(s);
                const QRect cell = Cell(track, sector);
                if (cell.bottom() < event->rect().top())
                    continue;
                if (cell.top() > event->rect().bottom())
                    break;
                painter.fillRect(cell, track == curTrack && sector == curSector ? TSectorMapWindow::kCurrent
                                                                                : ColourOf(owner_.map_.Status(track, sector)));
            }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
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
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            owner_.SetZoom(zoom + steps * std::max(1, zoom / 4));
        event->accept();
    }

private:
    TSectorMapWindow &owner_;
};

TSectorMapWindow::TSectorMapWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("SectorMapWindow"));
    setWindowTitle(QStringLiteral("Sector Map"));
    grid_ = new TSectorGrid(*this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(grid_);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("SectorCounts"));
    hover_ = new QLabel(this);
    hover_->setObjectName(QStringLiteral("SectorUnderMouse"));
    open_ = new QPushButton(QStringLiteral("&Open Maps..."), this);
    open_->setObjectName(QStringLiteral("OpenMaps"));
    connect(open_, &QPushButton::clicked, this, [this] { OpenMaps(); });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(counts_, 1);
    bottom->addWidget(open_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll_, 1);
    layout->addWidget(hover_);
    layout->addLayout(bottom);
    resize(520, 420);
    ShowCounts();
}

void TSectorMapWindow::ShowRange(TRangeMap map, bool fromJob)
{
    map_ = std::move(map);
    fromJob_ = fromJob;
    grid_->Relayout();
    ShowCounts();
}

void TSectorMapWindow::Apply(const std::vector<TSectorChange> &changes)
{
    if (changes.empty())
        return;
    for (const TSectorChange &change : changes) {
        map_.Set(change.Track, change.Sector, change.Status);
        grid_->update(grid_->Cell(change.Track, change.Sector));
    }
    ShowCounts();
}

void TSectorMapWindow::SetJobState(bool running, std::int32_t track, std::int32_t sector)
{
    open_->setEnabled(!running);
    if (!running)
        sector = -1;
    if (track == grid_->curTrack && sector == grid_->curSector)
        return;
    grid_->update(grid_->Cell(grid_->curTrack, grid_->curSector));
    grid_->curTrack = track;
    grid_->curSector = sector;
    grid_->update(grid_->Cell(track, sector));
}

QRect TSectorMapWindow::CellRect(std::int32_t track, std::int32_t sector) const
{
    return grid_->Cell(track, sector);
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
    if (pixels == grid_->zoom)
        return;
    grid_->zoom = pixels;
    grid_->Relayout();
}

void TSectorMapWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void TSectorMapWindow::OpenMaps()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Maps"), QString(),
                                                      QStringLiteral("Track files and maps (*.trk *.map);;All files (*)"));
    if (path.isEmpty())
        return;
    try {
        ShowRange(RangeMapFromFolder(QFileInfo(path).absoluteFilePath().toStdString()), false);
    } catch (const std::exception &error) {
        QMessageBox::warning(this, QStringLiteral("Sector Map"), QString::fromStdString(error.what()));
    }
}

void TSectorMapWindow::ShowCounts()
{
    const std::int64_t all = map_.Span().Sectors();
    QString text = QStringLiteral("Good %1   Bad %2   Untried %3")
                       .arg(QString::fromStdString(GroupedNumber(map_.Good())),
                            QString::fromStdString(GroupedNumber(map_.Bad())),
                            QString::fromStdString(GroupedNumber(map_.Untried())));
    if (all > 0)
        text += QStringLiteral("   %1 % good").arg(100.0 * double(map_.Good()) / double(all), 0, 'f', 1);
    counts_->setText(text);
}

void TSectorMapWindow::ShowHover(std::int32_t track, std::int32_t sector)
{
    if (sector < 0) {
        hover_->clear();
        return;
    }
    const bool current = track == grid_->curTrack && sector == grid_->curSector;
    hover_->setText(QStringLiteral("Track %1 head %2 sector %3: %4")
                        .arg(QString::fromStdString(HexText(track, 5)), QString::fromStdString(HexText(map_.Span().Head, 1)),
                             QString::fromStdString(HexText(sector, 3)),
                             current ? QStringLiteral("being read") : QString::fromLatin1(WordOf(map_.Status(track, sector)))));
}
