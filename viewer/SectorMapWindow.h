// SPDX-License-Identifier: MIT
#pragma once
// A picture of a read range: one row of cells per track (wrapped when the track is longer than
// the window is wide), its track number beside it, one cell per sector, coloured by its mapfile
// status (good, not tried, not trimmed, not scraped, bad) or as the sector being read now, with a
// legend counting each status; bad sectors are striped too. It follows a running job, opens the
// maps of any range from a folder (named in the title), zooms with the wheel or + and -, names
// the sector under the mouse, and the arrow keys (Home, End, a click) move a cursor whose sector
// the status line names. It writes nothing; Escape, Ctrl+W and Close close it.

#include "transfer/RangeMap.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class TSectorGrid;

class TSectorMapWindow : public QWidget {
    Q_OBJECT
public:
    static const QColor kGood, kUntried, kNonTrimmed, kNonScraped, kBad, kCurrent;
    static const QColor kBadHatch; // the stripes over a bad cell
    // The statuses a map holds, in the legend's order; any other character is drawn as not tried.
    struct TStatusLook {
        char Status;
        QColor Colour;
        const char *Name;
    };
    static const std::array<TStatusLook, 5> kStatuses;

    explicit TSectorMapWindow(QWidget *parent = nullptr);

    // The whole picture anew; fromJob: it is a job's range, which the window follows.
    void ShowRange(TRangeMap map, bool fromJob);
    void Apply(const std::vector<TSectorChange> &changes);
    // The sector being read now; a negative sector: none. Open Maps is offered only without a job.
    void SetJobState(bool running, std::int32_t track, std::int32_t sector);
    bool ShowsJob() const { return fromJob_; }
    const TRangeMap &Range() const { return map_; }

    // Where a sector's cell is on the grid widget (empty when outside the range), and the grid.
    QRect CellRect(std::int32_t track, std::int32_t sector) const;
    // The number drawn beside a track's first row and the box its digits fill on the grid; no
    // text when the rows are too thin to label this track as well as its neighbours.
    struct TTrackLabel {
        QString Text;
        QRect Box;
    };
    TTrackLabel TrackLabel(std::int32_t track) const;
    // Sectors of the range with a status, as the legend counts them.
    std::int64_t CountOf(char status) const;
    QWidget *Grid() const;
    // Cell size in pixels: the wheel steps it.
    int Zoom() const;
    void SetZoom(int pixels);
    // The keyboard's cursor: track and sector.
    std::pair<std::int32_t, std::int32_t> Cursor() const;
    void SetCursor(std::int32_t track, std::int32_t sector);

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void OpenMaps();
    void BuildLegend();
    void CountAll();
    void ShowCounts();
    void ShowHover(std::int32_t track, std::int32_t sector);
    void ShowCursor();
    void Refocus();
    QString SectorText(std::int32_t track, std::int32_t sector) const;

    TRangeMap map_;
    bool fromJob_ = false;
    TSectorGrid *grid_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *counts_ = nullptr, *hover_ = nullptr, *cursor_ = nullptr;
    std::array<QLabel *, 5> legendCounts_{};
    std::array<std::int64_t, 5> statusCounts_{};
    QPushButton *open_ = nullptr;
    friend class TSectorGrid;
};
