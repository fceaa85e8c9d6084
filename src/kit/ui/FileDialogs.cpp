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
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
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
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

NamedFiles& namedFiles() {
    static NamedFiles provider;
    return provider;
}

QString chosenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   QFileDialog::AcceptMode mode, Replacing replacing) {
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, replacing == Replacing::NotAsked);
    dialog.setIconProvider(&namedFiles());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QString fileToOpen(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    return chosenFile(parent, caption, start, filter, QFileDialog::AcceptOpen, Replacing::Asked);
}

QString fileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   Replacing replacing) {
    return chosenFile(parent, caption, start, filter, QFileDialog::AcceptSave, replacing);
}

void listFilesByName(QObject* root) {
    for (QFileSystemModel* files : root->findChildren<QFileSystemModel*>()) files->setIconProvider(&namedFiles());
}

}  // namespace kit::ui
