#include "editing/Uttovar.h"
using namespace Qt::StringLiterals;
TFmtovar* Fmtovar = nullptr;
TFmtovar::TFmtovar() : Form(u"Товар"_s, QSize(500, 400)) {}
