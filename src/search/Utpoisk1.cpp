#include "search/Utpoisk1.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmpoisk1* Fmpoisk1 = nullptr;

TFmpoisk1::TFmpoisk1() : Form(u"Поиск поставщиков"_s, QSize(363, 314)) {
    post = new kit::TableCursor(this, u"postavshik.DB"_s, data::kAlias);
    post->open();
}
