#pragma once

#include <QString>

class QObject;
class QWidget;

// File dialogs that tell the files they list by name and kind alone. Qt's own dialogs read each
// listed file to name its type, and closing that read drops every lock the process holds on the
// file: listed in the data folder, the locks of the program's connections to its data file.
namespace kit::ui {

// The file to open or to save, chosen in Qt's own dialog (not the desktop's, which may read files in
// this process too); empty when the clerk cancels. The dialog starts at the path given, a
// directory or a file in one, or in the current directory. A file to save that is there already
// is replaced only when the clerk says so, unless asked not to ask.
enum class Replacing { Asked, NotAsked };
QString fileToOpen(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
QString fileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   Replacing replacing = Replacing::Asked);
// A folder, in the same dialog showing folders only.
QString folderToOpen(QWidget* parent, const QString& caption, const QString& start);

// Has every list of files under root that Qt keeps for a dialog of its own (a completer of a typed
// path, a folder view) tell the files by name and kind alone. Called before root is first shown:
// the lists ask for types only once the event loop hands them what they found.
void listFilesByName(QObject* root);

}  // namespace kit::ui
