#pragma once

#include <QList>
#include <QString>

#include "kit/store/TableDesign.h"

namespace data {

// The five tables of the store: fields, types, sizes, keys, indexes and the links between them.
QList<kit::schema::Table> tables();
QList<kit::schema::Link> links();

// Creates the directory's database with the five empty tables, and fills them with the demo set
// if asked. Where any of the tables exists already it refuses and changes nothing.
// Throws kit::DatabaseError with the reason.
void createDatabase(const QString& directory, bool demo);

}  // namespace data
