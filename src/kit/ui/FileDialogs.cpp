/*
 * Runs Qt's file dialog to open a file, save one or pick a folder, and hands back the chosen path.
 * The three pickers differ only in the file mode and overwrite answer they pass to chosen(), which
 * builds a fresh dialog for each call. One shared icon provider serves those dialogs and, through
 * listFilesByName(), the file system models under an object.
 */
#include "kit/ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>

namespace kit::ui {

namespace {

// A file's type and icon come from its name; a folder's from its kind. Nothing is opened, only
// looked at (QFileInfo's stat, which holds no descriptor).
class NamedFiles : public QFileIconProvider {
public:
    // The overload below hides the base's icon(IconType), so it is forwarded here to stay callable
    // with Drive, Folder and File.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        // A root is a directory too, so it has to be tested first.
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        return QIcon::fromTheme(mimeOf(info).iconName(), icon(File));
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType mime = mimeOf(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType mimeOf(const QFileInfo& info) const {
        // Given the bare name, the lookup goes by suffix alone: a.pdf gives application/pdf, an
        // unknown suffix the default type.
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

NamedFiles& namedFiles() {
    // Dialogs and models keep a bare pointer and do not own the provider, so it has to outlive
    // them.
    static NamedFiles provider;
    return provider;
}

QString chosen(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
               QFileDialog::FileMode fileMode, Replacing replacing) {
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, replacing == Replacing::NotAsked);
    dialog.setOption(QFileDialog::ShowDirsOnly, fileMode == QFileDialog::Directory);
    dialog.setIconProvider(&namedFiles());
    dialog.setAcceptMode(fileMode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(fileMode);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QString fileToOpen(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    return chosen(parent, caption, start, filter, QFileDialog::ExistingFile, Replacing::Asked);
}

QString fileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   Replacing replacing) {
    return chosen(parent, caption, start, filter, QFileDialog::AnyFile, replacing);
}

QString folderToOpen(QWidget* parent, const QString& caption, const QString& start) {
    return chosen(parent, caption, start, {}, QFileDialog::Directory, Replacing::Asked);
}

void listFilesByName(QObject* root) {
    // Only models that exist at the call are reached, at any depth.
    for (QFileSystemModel* files : root->findChildren<QFileSystemModel*>()) files->setIconProvider(&namedFiles());
}

}  // namespace kit::ui
