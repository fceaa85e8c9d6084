#pragma once

#include <QString>
#include <QStringList>

// `tarvelo-db export`: one table as comma-separated values for a spreadsheet.
namespace exporting {

QString help();
int command(const QStringList& args);

}  // namespace exporting
