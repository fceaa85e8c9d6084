#include "editing/Utpost.h"
using namespace Qt::StringLiterals;
TFmpost* Fmpost = nullptr;
TFmpost::TFmpost() : Form(u"Поставщик"_s, QSize(500, 400)) {}
