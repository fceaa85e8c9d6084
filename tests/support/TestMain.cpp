#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "support/PrivateFolders.h"

// Tests run in-process on the offscreen platform, in a fixed Russian locale.
int main(int argc, char** argv) {
    const PrivateFolders folders;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(russian);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
