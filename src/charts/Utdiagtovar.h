#pragma once

#include "charts/PieWindow.h"

class QLabel;

// The warehouse pie chart window: a slice per warehouse record by its sum, with percentages,
// which turns and swells on a timer while "Анимация" is ticked, from start-up on, shown or not.
class TFmdiagsklad : public PieWindow {
    Q_OBJECT
public:
    TFmdiagsklad();

    QLabel* Label1;
};

extern TFmdiagsklad* Fmdiagsklad;
