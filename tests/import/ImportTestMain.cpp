#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <memory>

#include "XSession.h"
#include "support/PrivateFolders.h"

// The import's tests run the program's windows on a private X server (xcb), in a fixed Russian
// locale; listing the tests needs no server.
int main(int argc, char** argv) {
    const PrivateFolders folders;
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string_view(argv[i]) == "--gtest_list_tests";
    std::unique_ptr<e2e::Xvfb> x;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        x = std::make_unique<e2e::Xvfb>();
        qputenv("DISPLAY", QByteArray::fromStdString(x->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(russian);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
