// A server's address read as the server's client library reads it, so that however a password is
// spelled the program finds it, and shows the address without it.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "kit/store/postgres/PgAddress.h"

using namespace Qt::StringLiterals;
using kit::postgres::carriesPassword;
using kit::postgres::decodeAddress;
using kit::postgres::shownAddress;

namespace {

// What the library itself reads of an address: each parameter it was given.
QMap<QString, QString> libraryReading(const QString& address) {
    QMap<QString, QString> read;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    PQfreemem(error);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (o->val) read.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return read;
}

// Ours, the last of a key given twice taking its place as in the library.
QMap<QString, QString> ourReading(const QString& address) {
    QMap<QString, QString> read;
    const auto parameters = decodeAddress(address);
    for (const kit::postgres::AddressParameter& p : parameters.value()) read.insert(p.key, p.value);
    return read;
}

struct Spelling {
    const char* name;
    QString address;
    bool carries;
    QStringList hidden = {u"s3cret"_s};  // never in the shown address
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

const Spelling kSpellings[] = {
    {"Plain", u"postgresql://server/office?user=clerk&password=s3cret&sslmode=require"_s, true},
    {"EncodedKey", u"postgresql://server/office?pass%77ord=s3cret"_s, true},
    {"EncodedFirstLetterOfTheKey", u"postgresql://server/office?%70assword=s3cret"_s, true},
    {"EncodedValue", u"postgresql://server/office?password=s%33cret"_s, true, {u"s3cret"_s, u"s%33cret"_s}},
    {"AnEmptyOneAfterIt", u"postgresql://server/office?password=s3cret&password="_s, true},
    {"InTheUserInfo", u"postgresql://clerk:s3cret@server:5433/office"_s, true},
    {"EncodedInTheUserInfo", u"postgresql://clerk:s%33cr%65t@server/office"_s, true, {u"s%33cr%65t"_s}},
    {"WithAColonInIt", u"postgres://clerk:s3cret:more@server/office"_s, true, {u"s3cret"_s, u"more"_s}},
    {"SchemeInCapitals", u"POSTGRESQL://clerk:s3cret@server/office"_s, true},
    {"AClientKeys", u"postgresql://server/office?sslkey=/k.pem&sslpassword=s3cret"_s, true},
    {"KeyValues", u"host=server dbname=office password=s3cret"_s, true},
    {"KeyValuesQuoted", u"host=server password = 's3cret \\' x' dbname=office"_s, true, {u"s3cret"_s, u"x'"_s}},
    {"KeyValuesBlankValueTakesTheNext", u"password= s3cret dbname=office"_s, true},
    {"IPv6AndTwoHosts", u"postgresql://clerk:s3cret@[::1]:5433,server/office"_s, true},
    {"None", u"postgresql://clerk@server/office?sslmode=verify-full&application_name=Kasse1"_s, false, {}},
    {"NoneInKeyValues", u"host=/run/postgresql dbname=office"_s, false, {}},
};

class Addresses : public ::testing::TestWithParam<Spelling> {};

TEST_P(Addresses, AreReadAsTheLibraryReadsThemAndShownWithoutTheirPassword) {
    const Spelling& s = GetParam();
    ASSERT_TRUE(kit::postgres::isServerAddress(s.address));
    ASSERT_TRUE(decodeAddress(s.address).has_value());
    QString readable = s.address;
    if (readable.startsWith(u"POSTGRESQL"_s)) readable.replace(0, 10, u"postgresql"_s);  // as the connection gives it
    EXPECT_EQ(ourReading(s.address), libraryReading(readable));
    EXPECT_EQ(carriesPassword(s.address), s.carries);
    const QString shown = shownAddress(s.address);
    for (const QString& secret : s.hidden) EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
    if (!s.carries) {
        EXPECT_EQ(shown, s.address);
    }
    // The rest of the address stays, to tell which server it was.
    EXPECT_TRUE(shown.contains(u"office"_s)) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Spellings, Addresses, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// What the library refuses to read it reports with the address's text, password and all: such an
// address is shown by its scheme alone, and counts as carrying a password when what reads of it does.
TEST(UnreadableAddresses, AreShownByTheirSchemeAlone) {
    const struct {
        QString address;
        bool carries;
    } cases[] = {
        {u"postgresql://clerk:s3cret@server/office?no_such_parameter=1"_s, true},
        {u"postgresql://server/office?password=s3cret=x"_s, false},
        {u"postgresql://server/office?password=s3cret%zz"_s, false},
        {u"postgresql://server/office?password=s3cret&flag"_s, true},
        {u"password=s3cret host"_s, true},
        {u"password='s3cret"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_TRUE(kit::postgres::isServerAddress(c.address));
        EXPECT_FALSE(decodeAddress(c.address).has_value());
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(c.address.toUtf8().constData(), &error);
        EXPECT_EQ(options, nullptr) << "the library reads it";
        PQconninfoFree(options);
        PQfreemem(error);
        EXPECT_FALSE(shownAddress(c.address).contains(u"s3cret"_s)) << shownAddress(c.address).toStdString();
        EXPECT_EQ(carriesPassword(c.address), c.carries);
    }
}

// A directory, even one with "=" in its name, is no address.
TEST(UnreadableAddresses, DirectoriesAreNone) {
    for (const QString& dir : {u"/home/clerk/office"_s, u"office=2024"_s, u"/srv/a=b c"_s, u""_s})
        EXPECT_FALSE(kit::postgres::isServerAddress(dir)) << dir.toStdString();
}

// A password in the service file entry the address names counts as the address's.
TEST(ServiceFiles, APasswordInTheNamedEntryIsTheAddresss) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"services.conf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# the office\n[office]\nhost=server\ndbname=office\npassword=s3cret\n\n[plain]\nhost=server\n");
    file.close();
    qputenv("PGSERVICEFILE", file.fileName().toUtf8());
    EXPECT_TRUE(carriesPassword(u"postgresql:///office?service=office"_s));
    EXPECT_TRUE(carriesPassword(u"service=office"_s));
    EXPECT_FALSE(carriesPassword(u"postgresql:///office?service=plain"_s));
    EXPECT_FALSE(carriesPassword(u"postgresql:///office?service=missing"_s));
    qunsetenv("PGSERVICEFILE");
}

}  // namespace
