/*
 * Makes five owner-only folders under a temporary root and points HOME and the XDG variables at
 * them. The variables are not put back, so the object has to outlive whatever reads them.
 */
#include "support/PrivateFolders.h"

#include <QDir>
#include <QFile>

PrivateFolders::PrivateFolders() {
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    // Ends the program at once, before a variable is changed.
    if (!root_.isValid()) qFatal("no temporary folder for the test's home: %s", qPrintable(root_.errorString()));
    const QDir root(root_.path());
    for (const auto& f : folders) {
        const QString folder = QString::fromLatin1(f.folder);
        // Owner-only, as Qt requires of the runtime folder.
        root.mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(f.variable, QFile::encodeName(root.filePath(folder)));
    }
}
