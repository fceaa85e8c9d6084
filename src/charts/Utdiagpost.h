#pragma once

#include "charts/PieWindow.h"

// The goods-price pie chart window: a slice per goods item by its price, which turns and swells
// on a timer while "Анимация" is ticked, from start-up on, shown or not.
class TFmdiagtovar : public PieWindow {
    Q_OBJECT
public:
    TFmdiagtovar();
};

extern TFmdiagtovar* Fmdiagtovar;
