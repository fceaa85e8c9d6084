#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A server's address as an alias or a command line gives it, read as the server's client library
// reads it: a connection URI ("postgresql://clerk@server/office?sslmode=require") or a key=value
// string ("host=server dbname=office"), with the service file entry it may name.
namespace kit::postgres {

// A URI of the scheme "postgresql" or "postgres" in any letter case, or a key=value string whose
// first key is one of the library's; anything else names a data directory.
bool isServerAddress(const QString& location);

// One parameter an address gives: its key and value decoded as the library decodes them
// (percent-encoding in a URI, quotes and backslashes in a key=value string), and where the value's
// text stands in the address. A password in a URI's user-info part is the key "password".
struct AddressParameter {
    QString key;
    QString value;
    qsizetype start = 0;  // of the value's text in the address
    qsizetype length = 0;
};
// Every parameter in the order given, a key given twice twice (the library takes the last); none
// when the library would refuse to read the address.
std::optional<QList<AddressParameter>> decodeAddress(const QString& address);

// Whether the address, or the service file entry it names, carries a password (or a client key's),
// which the program never keeps; of an address the library cannot read, what reads before the fault.
bool carriesPassword(const QString& address);
// The address as messages show it: every password left out; of an address the library cannot
// read, only its scheme.
QString shownAddress(const QString& address);
// Where passwords go instead, for the message that refuses one.
QString wherePasswordsGo();

// What a session is opened with (PQconnectdbParams, its address expanded): the program's name for
// the server's list of sessions unless the address or the environment names its own (none for a
// mere question whether the server answers), the bounds on every wait (Bounds) unless the address
// sets its own, the address, and then any parameters that take the place of the address's own.
class ConnectParameters {
public:
    ConnectParameters(const QString& address, const QString& applicationName,
                      const QList<std::pair<QByteArray, QByteArray>>& overrides = {});
    ConnectParameters(const ConnectParameters&) = delete;
    ConnectParameters& operator=(const ConnectParameters&) = delete;

    const char* const* keywords() const { return keywordPointers_.constData(); }
    const char* const* values() const { return valuePointers_.constData(); }

private:
    QList<QByteArray> keywords_, values_;
    QList<const char*> keywordPointers_, valuePointers_;
};

}  // namespace kit::postgres
