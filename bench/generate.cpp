// tarvelo-bench-data DIR: creates DIR's database and fills it with a large office, always the same
// rows (fixed seed, own generator, so every machine and library makes the same set).

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace {

// Fills a freshly created database with a large made-up office: suppliers, goods, stock per
// warehouse, buyers and dated invoices. main() has the store layer create the database, then opens
// the same file through the SQLite C API and runs fill() inside one transaction. fill() draws from
// a single seeded Rng, so adding, dropping or moving one draw alters the rows that follow. Goods
// come before stock and invoices because both derive their prices from the goodsPrice array filled
// on the way. Small helpers turn draws into names, addresses and numbers, and fit() holds these
// texts to a length limit.
constexpr int kSuppliers = 2'000;
constexpr int kGoods = 50'000;
constexpr int kWarehouses = 20;
// The stock loop keeps the warehouses of one item distinct only while this is at most 2.
constexpr int kStockPerGoods = 2;  // 100,000 warehouse rows
constexpr int kInvoices = 1'000'000;
constexpr int kBuyers = 20'000;

// splitmix64: std:: distributions differ between libraries, this does not.
struct Rng {
    // The whole state: the seed fixes the sequence, and next() moves it on by one constant step
    // per call.
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits, as many as a double's mantissa holds, scaled into [0, 1); the result never
    // reaches 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // Both ends are included and hi must not be below lo. range(-3, 3) takes next() % 7, which is
    // 0 to 6, and shifts it to -3 to 3.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    // Because unit() stays below 1, a p of 0 never hits and a p of 1 always does.
    bool chance(double p) { return unit() < p; }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        // The index depends on the table's length and order, so adding, removing or reordering an
        // entry changes the generated rows.
        return items[next() % N];
    }
};

// Masculine forms; female() derives the other form from the ending, so a new entry must suit one
// of its two rules.
constexpr QStringView kSurnames[] = {
    u"Иванов",    u"Смирнов",  u"Кузнецов", u"Попов",       u"Васильев",   u"Петров",     u"Соколов",    u"Михайлов",
    u"Новиков",   u"Фёдоров",  u"Морозов",  u"Волков",      u"Алексеев",   u"Лебедев",    u"Семёнов",    u"Егоров",
    u"Павлов",    u"Козлов",   u"Степанов", u"Николаев",    u"Орлов",      u"Андреев",    u"Макаров",    u"Никитин",
    u"Захаров",   u"Зайцев",   u"Соловьёв", u"Борисов",     u"Яковлев",    u"Григорьев",  u"Романов",    u"Воробьёв",
    u"Сергеев",   u"Кузьмин",  u"Фролов",   u"Александров", u"Дмитриев",   u"Королёв",    u"Гусев",      u"Киселёв",
    u"Ильин",     u"Максимов", u"Поляков",  u"Сорокин",     u"Виноградов", u"Ковалёв",    u"Белов",      u"Медведев",
    u"Антонов",   u"Тарасов",  u"Жуков",    u"Баранов",     u"Филиппов",   u"Комаров",    u"Давыдов",    u"Беляев",
    u"Герасимов", u"Богданов", u"Осипов",   u"Сидоров",     u"Вишневский", u"Островский", u"Ковальский", u"Крылов",
    u"Голенищев", u"Щербаков", u"Гаврилов", u"Шубин",       u"Миронов",    u"Лукин",
};
// person() has no shorter candidate for a first name, so each must fit the tightest limit passed
// in, 10 for buyers. "Константин" is exactly 10.
constexpr QStringView kMaleNames[] = {
    u"Андрей",     u"Сергей",   u"Павел", u"Дмитрий",  u"Игорь",     u"Виктор", u"Алексей", u"Николай",
    u"Константин", u"Евгений",  u"Роман", u"Григорий", u"Станислав", u"Артём",  u"Олег",    u"Михаил",
    u"Юрий",       u"Владимир", u"Борис", u"Иван",     u"Пётр",      u"Фёдор",  u"Денис",   u"Вячеслав",
};
constexpr QStringView kFemaleNames[] = {
    u"Ирина",   u"Елена", u"Ольга", u"Наталья",   u"Мария",  u"Татьяна", u"Светлана", u"Анна",
    u"Людмила", u"Вера",  u"Юлия",  u"Екатерина", u"Галина", u"Марина",  u"Надежда",  u"Ксения",
};
// Fathers' names as patronymic stems: stem + "ович"/"овна" or "евич"/"евна".
struct Patronymic {
    QStringView male;
    QStringView female;
};
// The tightest limit here is 12, for suppliers, and "Владимирович" fills it; a longer entry would
// make fit() throw.
constexpr Patronymic kPatronymics[] = {
    {u"Андреевич", u"Андреевна"},     {u"Викторович", u"Викторовна"},     {u"Сергеевич", u"Сергеевна"},
    {u"Николаевич", u"Николаевна"},   {u"Петрович", u"Петровна"},         {u"Иванович", u"Ивановна"},
    {u"Олегович", u"Олеговна"},       {u"Павлович", u"Павловна"},         {u"Игоревич", u"Игоревна"},
    {u"Юрьевич", u"Юрьевна"},         {u"Михайлович", u"Михайловна"},     {u"Дмитриевич", u"Дмитриевна"},
    {u"Алексеевич", u"Алексеевна"},   {u"Владимирович", u"Владимировна"}, {u"Борисович", u"Борисовна"},
    {u"Геннадьевич", u"Геннадьевна"}, {u"Анатольевич", u"Анатольевна"},   {u"Васильевич", u"Васильевна"},
    {u"Фёдорович", u"Фёдоровна"},     {u"Аркадьевич", u"Аркадьевна"},     {u"Степанович", u"Степановна"},
};
// "Садовая-Кудринская" with a three-digit house, "ул. Садовая-Кудринская, д. 180", is exactly the
// 30 characters address() allows. A longer street would leave its last candidate too long.
constexpr QStringView kStreets[] = {
    u"Профсоюзная",
    u"Большая Ордынка",
    u"Садовая",
    u"Ленина",
    u"Мира",
    u"Советская",
    u"Гагарина",
    u"Пушкинская",
    u"Школьная",
    u"Лесная",
    u"Новослободская",
    u"Шаболовка",
    u"Пятницкая",
    u"Маросейка",
    u"Бауманская",
    u"Кирова",
    u"Молодёжная",
    u"Нижегородская",
    u"Дубининская",
    u"Братиславская",
    u"Садовая-Кудринская",
    u"Первомайская",
    u"Заводская",
    u"Центральная",
};
constexpr QStringView kHighways[] = {u"Варшавское", u"Каширское", u"Дмитровское", u"Ярославское", u"Щёлковское"};
constexpr QStringView kAvenues[] = {u"Ленинградский", u"Рязанский", u"Ленинский", u"Мичуринский", u"Вернадского"};
constexpr QStringView kCities[] = {u"Тула",   u"Рязань",  u"Подольск", u"Химки",    u"Мытищи",    u"Тверь",
                                   u"Калуга", u"Коломна", u"Владимир", u"Серпухов", u"Зеленоград"};
// email() cuts the login to what the domain leaves over, so a longer domain means shorter logins.
constexpr QStringView kMailDomains[] = {u"mail.ru",  u"bk.ru",     u"ya.ru",    u"list.ru",
                                        u"inbox.ru", u"yandex.ru", u"gmail.com"};

struct Item {
    QStringView name;
    QStringView unit;
    // The middle of the price range: each item made from this entry is priced between 70% and 130%
    // of it.
    double price;
};
constexpr Item kItems[] = {
    {u"Бумага офисная А4, 500 л.", u"пач.", 389.50},
    {u"Ручка шариковая синяя", u"шт.", 18.90},
    {u"Карандаш чернографитный HB", u"шт.", 9.40},
    {u"Тетрадь 48 л. в клетку", u"шт.", 42.00},
    {u"Папка-регистратор 75 мм", u"шт.", 164.70},
    {u"Скрепки металлические 28 мм", u"кор.", 36.80},
    {u"Мыло хозяйственное 200 г", u"шт.", 39.90},
    {u"Порошок стиральный 3 кг", u"шт.", 529.00},
    {u"Средство для посуды 0,5 л", u"шт.", 87.60},
    {u"Губки кухонные, 10 шт.", u"пач.", 64.30},
    {u"Пакеты для мусора 60 л", u"рул.", 71.50},
    {u"Сахар-песок 1 кг", u"шт.", 78.40},
    {u"Рис круглозёрный 900 г", u"шт.", 96.20},
    {u"Гречка ядрица 900 г", u"шт.", 104.90},
    {u"Мука пшеничная в/с 2 кг", u"шт.", 118.00},
    {u"Чай чёрный листовой 100 г", u"шт.", 129.90},
    {u"Кофе молотый 250 г", u"шт.", 389.00},
    {u"Вода питьевая 1,5 л", u"ящ.", 252.00},
    {u"Сок яблочный 1 л", u"ящ.", 1140.00},
    {u"Печенье сахарное 500 г", u"кор.", 1475.50},
    {u"Ведро пластиковое 10 л", u"шт.", 145.00},
    {u"Швабра с отжимом", u"шт.", 899.90},
    {u"Перчатки хозяйственные", u"пач.", 55.20},
    {u"Лампа светодиодная 10 Вт", u"шт.", 89.00},
    {u"Тушёнка говяжья 325 г", u"шт.", 199.50},
    {u"Горошек зелёный 400 г", u"шт.", 74.80},
    {u"Молоко сгущённое 380 г", u"шт.", 98.30},
    {u"Масло подсолнечное 1 л", u"шт.", 139.90},
    {u"Соль поваренная 1 кг", u"кг", 22.60},
    {u"Макароны спагетти 450 г", u"шт.", 64.70},
    {u"Уксус столовый 9%", u"шт.", 39.40},
    {u"Бумага туалетная", u"пач.", 289.00},
    {u"Салфетки бумажные", u"пач.", 47.90},
    {u"Полотенца бумажные", u"пач.", 118.60},
    {u"Стаканы одноразовые 200 мл", u"пач.", 132.00},
    {u"Батарейки АА, 4 шт.", u"пач.", 169.00},
    {u"Калькулятор настольный", u"шт.", 649.00},
    {u"Клей-карандаш 21 г", u"шт.", 54.90},
    {u"Степлер №24/6", u"шт.", 279.50},
    {u"Ежедневник датированный", u"шт.", 410.00},
    {u"Кабель медный ВВГ 3х2,5", u"м", 96.40},
    {u"Краска фасадная белая", u"л", 312.00},
    {u"Гвозди строительные 100 мм", u"кг", 184.00},
    {u"Доска обрезная 25х150", u"м", 118.00},
    {u"Плёнка полиэтиленовая", u"рул.", 1290.00},
    {u"Скотч упаковочный 48 мм", u"шт.", 74.00},
    {u"Конверты С5, 50 шт.", u"уп.", 215.00},
    {u"Маркер перманентный", u"шт.", 58.50},
};
constexpr QStringView kGrades[] = {u"эконом", u"стандарт", u"премиум", u"люкс", u"опт"};

// Adjectival surnames swap their ending, "Вишневский" to "Вишневская"; the others take an added
// "а", "Иванов" to "Иванова".
QString female(QStringView surname) {
    if (surname.endsWith(u"ий")) return surname.chopped(2).toString() + u"ая"_s;
    return surname.toString() + u'а';
}

// Transliterates for mail logins, in lower case: "Голенищев-Шубин" gives "golenischevshubin".
QString latin(QStringView text) {
    // Built once, on the first call. The two lists pair up by position, 33 letters with 33
    // spellings, so an entry must be added to both at the same place.
    static const QHash<QChar, QString> table = [] {
        const QString from = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_s;
        const QStringList to = {u"a"_s,    u"b"_s, u"v"_s,    u"g"_s, u"d"_s,  u"e"_s,  u"e"_s,  u"zh"_s, u"z"_s,
                                u"i"_s,    u"y"_s, u"k"_s,    u"l"_s, u"m"_s,  u"n"_s,  u"o"_s,  u"p"_s,  u"r"_s,
                                u"s"_s,    u"t"_s, u"u"_s,    u"f"_s, u"kh"_s, u"ts"_s, u"ch"_s, u"sh"_s, u"sch"_s,
                                QString(), u"y"_s, QString(), u"e"_s, u"yu"_s, u"ya"_s};
        // The hard and soft signs map to empty strings and so vanish from the login.
        QHash<QChar, QString> t;
        for (qsizetype i = 0; i < from.size(); ++i) t.insert(from[i], to[i]);
        return t;
    }();
    QString out;
    // A hyphen is dropped, and any other character outside the table passes through unchanged.
    for (QChar c : text.toString().toLower()) out += table.value(c, c == u'-' ? QString() : QString(c));
    return out;
}

// The first candidate that fits the column; the last one always must.
QString fit(std::initializer_list<QString> candidates, int size) {
    // Candidates run from the fullest to the shortest. All of them are built before the call, so
    // the draws they contain are used up whichever one is returned. The list must not be empty,
    // since the error message reads its last element.
    for (const QString& c : candidates)
        if (c.size() <= size) return c;
    throw std::runtime_error("no candidate fits " + std::to_string(size) +
                             " characters: " + (candidates.end() - 1)->toStdString());
}

// Rounds to two decimals, halves away from zero. Sums are computed from prices already rounded
// here, so a stored sum agrees with its stored price and quantity.
double kopecks(double value) { return std::round(value * 100.0) / 100.0; }

struct Person {
    QString surname, name, patronymic;
};

// The three sizes are the length limits of the table being filled, and differ between suppliers
// and buyers.
Person person(Rng& rng, int surnameSize, int nameSize, int patronymicSize) {
    const bool woman = rng.chance(0.4);
    const QStringView base = rng.pick(kSurnames);
    QString surname = woman ? female(base) : base.toString();
    // Now and then a double-barrelled surname, where the column has room for it.
    if (rng.chance(0.03)) {
        // Both halves take the same gender. With a limit of 17, "Иванов-Петров" (13) is kept,
        // while "Александров-Виноградов" (22) falls back to the first surname alone.
        const QStringView second = rng.pick(kSurnames);
        surname = fit({surname + u'-' + (woman ? female(second) : second.toString()), surname}, surnameSize);
    }
    const Patronymic& p = rng.pick(kPatronymics);
    // A braced list is evaluated left to right, so the first name is drawn before anything that
    // follows it.
    return {fit({surname}, surnameSize),
            fit({(woman ? rng.pick(kFemaleNames) : rng.pick(kMaleNames)).toString()}, nameSize),
            fit({(woman ? p.female : p.male).toString()}, patronymicSize)};
}

// Picks one of five layouts, each limited to 30 characters. House and street are drawn before the
// choice, even for the highway and avenue layouts, which do not use the street.
QString address(Rng& rng) {
    const int house = rng.range(1, 180);
    const QString street = rng.pick(kStreets).toString();
    switch (rng.range(0, 4)) {
        case 0:
            return fit({u"ул. %1, д. %2, оф. %3"_s.arg(street).arg(house).arg(rng.range(1, 400)),
                        u"ул. %1, д. %2"_s.arg(street).arg(house)},
                       30);
        case 1:
            // The two-argument arg() fills %1 and %2 together, and the next arg() then fills %3
            // with the house number.
            return fit({u"г. %1, ул. %2, д. %3"_s.arg(rng.pick(kCities).toString(), street).arg(house),
                        u"ул. %1, д. %2"_s.arg(street).arg(house)},
                       30);
        case 2:
            return fit({u"%1 ш., д. %2"_s.arg(rng.pick(kHighways).toString()).arg(house)}, 30);
        case 3:
            // The building number is lost when the line is too long: "Ленинградский пр-т, д. 12,
            // к. 3" has 31 characters, so the shorter form is used. That form draws an avenue of
            // its own, which may differ from the first.
            return fit({u"%1 пр-т, д. %2, к. %3"_s.arg(rng.pick(kAvenues).toString()).arg(house).arg(rng.range(1, 5)),
                        u"%1 пр-т, д. %2"_s.arg(rng.pick(kAvenues).toString()).arg(house)},
                       30);
        default:
            return fit({u"ул. %1, д. %2"_s.arg(street).arg(house)}, 30);
    }
}

// Addresses are not unique, since they rest on the surname and at most a two-digit number.
QString email(Rng& rng, const QString& surname, int size) {
    const QString domain = rng.pick(kMailDomains).toString();
    QString login = latin(surname);
    if (rng.chance(0.3)) login += QString::number(rng.range(1, 99));
    const int room = size - 1 - int(domain.size());
    return fit({login.left(room) + u'@' + domain}, size);
}

double phone(Rng& rng) {
    static constexpr int kCodes[] = {495, 499, 496, 498, 4872, 4912, 4822};
    const int code = rng.pick(kCodes);
    // A four-digit code gets six digits and a three-digit code seven, so each number has ten
    // digits in all. 495 gives 4950000000 to 4959999999, beyond a 32-bit int but exact in a
    // double.
    const int digits = code >= 1000 ? 6 : 7;
    return double(code) * std::pow(10.0, digits) + double(rng.range(0, int(std::pow(10.0, digits)) - 1));
}

double account(Rng& rng) {
    // Gives eleven-digit values in two separate bands, from 40702810000 to 40712809999 and, three
    // times in ten, from 40809810000 to 40819809999. A double holds them exactly.
    return 40702810000.0 + double(rng.range(0, 9'999'999)) + (rng.chance(0.3) ? 107'000'000.0 : 0.0);
}

// --- the C API, thinly -----------------------------------------------------------------------

class Statement {
public:
    // Owns one prepared INSERT for reuse: bind the parameters, numbered from 1, then call run()
    // once per row. It must be destroyed before its connection is closed, because sqlite3_close()
    // refuses while a statement is still open.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void null(int i) { sqlite3_bind_null(stmt_, i); }
    void number(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void text(int i, const QString& v) {
        // An empty string is stored as NULL, which is how callers leave a text cell blank.
        if (v.isEmpty()) return null(i);
        const QByteArray utf8 = v.toUtf8();
        // The UTF-8 bytes die when this method returns, so SQLite is told to take its own copy.
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Binds without copying: the string must stay alive and unchanged until run() has finished
    // with it.
    void ascii(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_STATIC); }
    // The value is computed by the caller even when absent, so its random draws are spent either
    // way.
    void maybe(int i, bool present, double v) { present ? number(i, v) : null(i); }
    void run() {
        // An INSERT yields no rows, so anything but SQLITE_DONE is a failure, such as a broken
        // constraint.
        if (sqlite3_step(stmt_) != SQLITE_DONE) fail();
        // Resetting readies the statement for the next row. Reset alone keeps the old bindings, so
        // they are cleared too; a parameter left unbound then becomes NULL, not the previous row's
        // value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first because SQLite allocated it and it has to be freed before
        // the throw.
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql) + ": " + text);
    }
}

// Rows inserted per table, counted after each successful run() and shown in the closing message.
struct Counts {
    int suppliers = 0, goods = 0, stock = 0, invoices = 0, buyers = 0;
};

// Expects empty tables, since the ids start at 1, and an open transaction, which the caller
// commits. Each block ends its Statement before the next begins, so none is left open at COMMIT.
Counts fill(sqlite3* db) {
    Rng rng{20260101};
    Counts made;

    {
        Statement s(db, R"(INSERT INTO postavshik (PID, PName1, PName2, PName3, PAdress, PTel, PRekv, PEMail)
                           VALUES (?, ?, ?, ?, ?, ?, ?, ?))");
        for (int id = 1; id <= kSuppliers; ++id) {
            const Person p = person(rng, 17, 13, 12);
            s.number(1, id);
            s.text(2, p.surname);
            s.text(3, p.name);
            // The conditional skips the draws of a blank cell, whereas maybe() below spends them
            // regardless. Swapping one form for the other would shift the later rows.
            s.text(4, rng.chance(0.05) ? QString() : p.patronymic);
            s.text(5, rng.chance(0.02) ? QString() : address(rng));
            s.maybe(6, !rng.chance(0.03), phone(rng));
            s.maybe(7, !rng.chance(0.02), account(rng));
            s.text(8, rng.chance(0.1) ? QString() : email(rng, p.surname, 17));
            s.run();
            ++made.suppliers;
        }
    }

    // Indexed by goods id, which starts at 1; element 0 is unused.
    std::vector<double> goodsPrice(kGoods + 1, 0.0);
    {
        Statement s(db, R"(INSERT INTO Tovar (TID, TName, TEdIzm, "TKol-vo", TCena, TPID, TSum)
                           VALUES (?, ?, ?, ?, ?, ?, ?))");
        for (int id = 1; id <= kGoods; ++id) {
            const Item& item = rng.pick(kItems);
            const QString grade = rng.pick(kGrades).toString();
            // 10001 to 60000, so the article text is always ten characters long.
            const QString article = u"арт. %1"_s.arg(10000 + id);
            // At most 35 characters. "Швабра с отжимом люкс, арт. 10001" (33) keeps everything.
            // For "Бумага офисная А4, 500 л." even the form without a grade comes to 37, so the
            // article goes instead and such names can repeat.
            const QString name = fit({u"%1 %2, %3"_s.arg(item.name.toString(), grade, article),
                                      u"%1, %2"_s.arg(item.name.toString(), article),
                                      u"%1 %2"_s.arg(item.name.toString(), grade), item.name.toString()},
                                     35);
            const double price = kopecks(item.price * (0.7 + 0.6 * rng.unit()));
            // Kept even when the price cell is left NULL below, so stock and invoices of that item
            // still get a sensible price.
            goodsPrice[id] = price;
            const bool hasQuantity = !rng.chance(0.01), hasPrice = !rng.chance(0.01);
            const double quantity = rng.range(0, 2000);
            s.number(1, id);
            s.text(2, name);
            s.text(3, item.unit.toString());
            s.maybe(4, hasQuantity, quantity);
            s.maybe(5, hasPrice, price);
            s.maybe(6, !rng.chance(0.005), rng.range(1, kSuppliers));
            // The sum is NULL when either factor is missing.
            s.maybe(7, hasQuantity && hasPrice, kopecks(quantity * price));
            s.run();
            ++made.goods;
        }
    }

    {
        Statement s(db, R"(INSERT INTO Sklad (SID, StID, SS, "SKol-vo", SCena, SSum) VALUES (?, ?, ?, ?, ?, ?))");
        for (int goods = 1; goods <= kGoods; ++goods) {
            // The second warehouse is this one moved on by 1 to 19 places around the ring of 20,
            // so it can never be the same. From 18 a step of 5 gives (17 + 5) % 20 + 1 = 3. For k
            // = 0 the step is still drawn but multiplied away.
            const int first = rng.range(1, kWarehouses);
            for (int k = 0; k < kStockPerGoods; ++k) {
                const int warehouse = (first - 1 + k * rng.range(1, kWarehouses - 1)) % kWarehouses + 1;
                const double quantity = rng.range(0, 1500);
                // 10% to 40% above the item's own price; invoices use 5% to 35%.
                const double price = kopecks(goodsPrice[goods] * (1.1 + 0.3 * rng.unit()));
                const bool hasArea = !rng.chance(0.02);
                s.number(1, warehouse);
                s.number(2, goods);
                // Tenths, from 0.5 to 40.0.
                s.maybe(3, hasArea, std::round(rng.range(5, 400)) / 10.0);
                s.number(4, quantity);
                s.number(5, price);
                s.number(6, kopecks(quantity * price));
                s.run();
                ++made.stock;
            }
        }
    }

    {
        Statement s(db, R"(INSERT INTO pokupatel (PokID, PokName1, PokName2, PokName3, PokAdress, PokRekv, PokPay,
                                                  PokTel, PokEMail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (int id = 1; id <= kBuyers; ++id) {
            const Person p = person(rng, 16, 10, 20);
            s.number(1, id);
            s.text(2, p.surname);
            s.text(3, p.name);
            s.text(4, rng.chance(0.03) ? QString() : p.patronymic);
            s.text(5, rng.chance(0.02) ? QString() : address(rng));
            s.maybe(6, !rng.chance(0.05), account(rng));
            // The second draw happens only when the cell is not blank, so the shares are 2% blank,
            // 58.8% "б/нал." and 39.2% "нал.".
            s.text(7, rng.chance(0.02) ? QString() : rng.chance(0.6) ? u"б/нал."_s : u"нал."_s);
            s.maybe(8, !rng.chance(0.03), phone(rng));
            s.text(9, rng.chance(0.15) ? QString() : email(rng, p.surname, 17));
            s.run();
            ++made.buyers;
        }
    }

    {
        const QDate start(2020, 1, 1);
        // Both end days count, which makes 2557.
        const int days = int(start.daysTo(QDate(2026, 12, 31))) + 1;
        std::vector<std::string> dates;
        // Each day is formatted once, and the list is complete before the first insert, so the
        // strings bound without a copy stay where they are.
        for (int d = 0; d < days; ++d) dates.push_back(start.addDays(d).toString(Qt::ISODate).toStdString());
        Statement s(db, R"(INSERT INTO Nakladnaya (NID, NDate, NpokID, NtID, "Nkol-vo", NCena, NSum)
                           VALUES (?, ?, ?, ?, ?, ?, ?))");
        // The day needs 64 bits: 999,999 * 2557 overflows an int. Row 500,001 lands on day 1278
        // give or take 3, and the clamp keeps the first and last rows inside the date list. For
        // goods, the power bends an even draw towards low ids: 0.5 gives 20,307, so about half the
        // invoices fall on the first 20,307 items. The minimum keeps the index within goodsPrice.
        for (int id = 1; id <= kInvoices; ++id) {
            // Numbers grow with the date, a few days either way.
            const int day = std::clamp(int(std::int64_t(id - 1) * days / kInvoices) + rng.range(-3, 3), 0, days - 1);
            // Popular goods sell more often: about twenty invoices per item, many more for low numbers.
            const int goods = std::min(kGoods, 1 + int(kGoods * std::pow(rng.unit(), 1.3)));
            const bool hasGoods = !rng.chance(0.0005), hasPrice = !rng.chance(0.002);
            const double quantity = rng.range(1, 300);
            const double price = kopecks(goodsPrice[goods] * (1.05 + 0.3 * rng.unit()));
            s.number(1, id);
            s.ascii(2, dates[day]);
            s.maybe(3, !rng.chance(0.002), rng.range(1, kBuyers));
            s.maybe(4, hasGoods, goods);
            s.number(5, quantity);
            s.maybe(6, hasPrice, price);
            // A missing price leaves the sum NULL as well, while the quantity is always present.
            s.maybe(7, hasPrice, kopecks(quantity * price));
            s.run();
            ++made.invoices;
        }
    }
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    data::useStore();
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvelo-bench-data DIR\n");
        return 1;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const auto started = std::chrono::steady_clock::now();
    try {
        if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create directory " + dir.toStdString());
        if (QFileInfo::exists(QDir(dir).filePath(data::kDatabaseFile)))
            throw std::runtime_error(dir.toStdString() + " already has a database; remove it first");
        data::createDatabase(dir, false);

        // Must follow createDatabase(), which makes the tables that fill() inserts into.
        const QByteArray path = QDir(dir).filePath(data::kDatabaseFile).toUtf8();
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite normally returns a handle even when opening fails. It holds the message,
            // which is copied before the close, and it has to be closed; a null handle means it
            // could not be allocated.
            const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path.toStdString() + ": " + text);
        }
        Counts made;
        // Closes the connection on any failure before passing the error on. By then unwinding has
        // finalized the statements, and closing rolls back the unfinished transaction. The empty
        // database stays on disk, so another run on the same directory stops at the check above.
        try {
            // A throw-away bulk load: nothing to lose on a crash, so no syncing; a big cache keeps
            // the random inserts into the NtID index off the disk.
            exec(db, "PRAGMA synchronous = OFF");
            exec(db, "PRAGMA cache_size = -262144");
            // One transaction for all rows; a commit per INSERT would make more than a million of
            // them.
            exec(db, "BEGIN");
            made = fill(db);
            exec(db, "COMMIT");
            // In WAL mode this moves the rows into the main file and empties the log. It has to
            // come after COMMIT, and the size reported below counts the main file alone.
            exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);

        // Covers creating the database as well as filling it.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double mb = double(QFileInfo(QString::fromUtf8(path)).size()) / (1024.0 * 1024.0);
        std::printf(
            "made %s: %d suppliers, %d goods, %d warehouse rows, %d invoices, %d buyers; "
            "%.0f MB in %.1f s\n",
            path.constData(), made.suppliers, made.goods, made.stock, made.invoices, made.buyers, mb, seconds);
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-data: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-data: %s\n", e.what());
    }
    // Both handlers end here, so any reported error gives exit code 1.
    return 1;
}
