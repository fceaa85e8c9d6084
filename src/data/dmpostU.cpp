/*
 * Opens a named connection over the store's alias first, then builds the table cursors that refer
 * to it by that name.
 */
#include "data/dmpostU.h"

#include "data/Store.h"
#include "kit/store/Database.h"

using namespace Qt::StringLiterals;

TDM* DM = nullptr;

TDM::TDM() {
    kit::Database::openNamed(u"А"_s, data::kAlias);
    post = new kit::TableCursor(this, u"postavshik.DB"_s, u"А"_s);
    tovar = new kit::TableCursor(this, u"Tovar.DB"_s, u"А"_s);
    nakl = new kit::TableCursor(this, u"Nakladnaya.DB"_s, u"А"_s);
    post->open();
    tovar->open();
}
