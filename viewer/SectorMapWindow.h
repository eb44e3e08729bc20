#pragma once
// A picture of a read range: one row of cells per track (wrapped when the track is longer than
// the window is wide), one cell per sector, coloured by status as ddrescue's map viewers colour
// a map: good, bad, untried, and the sector being read now. It follows a running job, opens the
// maps of any range from a folder, zooms with the wheel and names the sector under the mouse.
// It writes nothing.

#include "transfer/RangeMap.h"

#include <QColor>
#include <QRect>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class TSectorGrid;

class TSectorMapWindow : public QWidget {
    Q_OBJECT
public:
    static const QColor kGood, kBad, kUntried, kCurrent;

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
    QWidget *Grid() const;
    // Cell size in pixels: the wheel steps it.
    int Zoom() const;
    void SetZoom(int pixels);

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void OpenMaps();
    void ShowCounts();
    void ShowHover(std::int32_t track, std::int32_t sector);

    TRangeMap map_;
    bool fromJob_ = false;
    TSectorGrid *grid_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *counts_ = nullptr, *hover_ = nullptr;
    QPushButton *open_ = nullptr;
    friend class TSectorGrid;
};
