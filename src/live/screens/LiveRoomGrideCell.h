/*
 * Keeps one row's tile views for its whole life, so a reused row is refilled and not rebuilt.
 */
#pragma once
// A row of the room grid: three tiles, left to right.

#include "TableViewCell.h"

class LiveRoomGrideView;

class LiveRoomGrideCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 102;
    explicit LiveRoomGrideCell(const QString &reuseIdentifier = QStringLiteral("LiveRoomGrideCell"));

    LiveRoomGrideView *grideView1() const { return tiles_[0]; }
    LiveRoomGrideView *grideView2() const { return tiles_[1]; }
    LiveRoomGrideView *grideView3() const { return tiles_[2]; }
    // Gives null for an index outside 0 to 2.
    LiveRoomGrideView *tile(int i) const { return i >= 0 && i < 3 ? tiles_[i] : nullptr; }

private:
    LiveRoomGrideView *tiles_[3] = {};
};
