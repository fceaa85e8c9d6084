#pragma once

namespace kit {

class Database;

// Reads that belong together in one read transaction: they see one state of the file, even while
// another program commits, and take the file's lock once instead of once per statement. Inside a
// transaction already (a write), it leaves that one alone.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database* db_ = nullptr;  // set while this one holds the transaction
};

}  // namespace kit
