#pragma once
// One choice of the title board.

#include <QString>

struct TitleBoardItem {
    QString title;
};
