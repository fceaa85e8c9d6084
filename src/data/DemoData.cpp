/*
 * Fills an office's five tables with a fixed set of sample rows. The rows are constant arrays of
 * plain structs; for each table a function makes one Insert, turns each struct into variants with
 * text() and number(), works out the sum where the table has one, and passes the values to row().
 * The arrays refer to each other by id, and a few references and values are missing on purpose, as
 * noted above the arrays, so edits to one array have to be checked against the others.
 */
#include "data/DemoData.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>

#include "kit/store/Database.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace data {
namespace {

// Text fields are UTF-16 literals so the tables stay plain constant data; nullptr means NULL.
struct Supplier {
    int id;
    const char16_t* surname;
    const char16_t* firstName;
    const char16_t* patronymic;
    const char16_t* address;
    // Ten digits, as in 4957231845, exceed the 2147483647 that a 32-bit int can hold, hence the
    // wider type here and for the eleven-digit rekv.
    long long phone;
    long long rekv;
    const char16_t* email;
};

// The rows are brace-initialized by position, so the field order here is the column order of
// kGoods. The sum is not kept here: insertGoods derives it, so that it cannot disagree with the
// quantity and the price.
struct Goods {
    int id;
    const char16_t* name;
    const char16_t* unit;
    double quantity;
    // Empty means that no price is set, which is stored as NULL and is different from a price of
    // 0.
    std::optional<double> price;
    // Meant to match a Supplier id, but not checked here. The chart queries join on it, so an item
    // with an unknown supplier is missing from their results.
    int supplierId;
};

// A warehouse has many rows, so warehouseId alone does not identify one; in kStock the pair of
// warehouse and goods is unique.
struct Stock {
    int warehouseId;
    int goodsId;
    double area;
    double quantity;
    // Separate from the price in Goods: goods 1 has 389.50 there and 465.00 here. Invoices for
    // stocked goods repeat this price, as goods 2 does with 24.50 in both arrays, so change the
    // two together.
    double price;
};

// One invoice carries one goods item; a sale of two items takes two rows with different ids.
struct Invoice {
    int id;
    // Year, month and day with leading zeros, stored as text; in this form alphabetical order is
    // also date order.
    const char16_t* date;
    int buyerId;
    int goodsId;
    double quantity;
    double price;
};

// The order differs from Supplier: here rekv comes before the phone, with the payment between
// them, while a supplier has the phone first. Check the positions when copying a row from one
// array to the other.
struct Buyer {
    int id;
    const char16_t* surname;
    const char16_t* firstName;
    const char16_t* patronymic;
    const char16_t* address;
    long long rekv;
    // nullptr where the form of payment was left blank, as for buyer 12; text() turns it into
    // NULL, not into an empty string.
    const char16_t* payment;
    long long phone;
    const char16_t* email;
};

// Supplier 3 carries the longest allowed surname (17 characters); supplier 9 has no goods.
constexpr Supplier kSuppliers[] = {
    {1, u"Кузнецов", u"Андрей", u"Викторович", u"ул. Профсоюзная, д. 45", 4957231845, 40702810110,
     u"kuznetsov@kanc.ru"},
    {2, u"Белова", u"Ирина", u"Сергеевна", u"ул. Большая Ордынка, д. 17", 4992417730, 40702810225, u"belova@himopt.ru"},
    {3, u"Голенищев-Кутузов", u"Павел", u"Ильич", u"г. Тула, ул. Советская, д. 31", 4872365512, 40702810337,
     u"gk@tulazerno.ru"},
    {4, u"Морозов", u"Сергей", u"Николаевич", u"Ленинградский пр-т, д. 80", 4951568820, 40702810442,
     u"morozov@vkus.ru"},
    {5, u"Широкова", u"Елена", u"Павловна", u"ул. Бауманская, д. 6, стр. 2", 4952659014, 40702810558,
     u"shirokova@dom.ru"},
    {6, u"Лебедев", u"Дмитрий", u"Олегович", u"г. Рязань, ул. Есенина, д. 13", 4912274503, 40702810663,
     u"lebedev@rzkons.ru"},
    {7, u"Зайцева", u"Ольга", u"Владимировна", u"Варшавское ш., д. 118", 4953183377, 40702810771, u"zaitseva@bkl.ru"},
    {8, u"Никитин", u"Игорь", u"Валентинович", u"г. Подольск, ул. Кирова, д. 4", 4967519026, 40702810884,
     u"nikitin@bumga.ru"},
    {9, u"Соловьёв", u"Виктор", u"Аркадьевич", u"ул. Нижегородская, д. 29", 4956704419, 40702810996,
     u"solovev@mail.ru"},
    {10, u"Егорова", u"Наталья", u"Юрьевна", u"пр-т Мира, д. 102, оф. 14", 4996128850, 40702811005, u"egorova@ofis.ru"},
};

// Goods 38 names supplier 99, which does not exist; goods 40 has no price yet.
constexpr Goods kGoods[] = {
    {1, u"Бумага офисная А4, 500 л.", u"пач.", 200, 389.50, 1},
    {2, u"Ручка шариковая синяя", u"шт.", 1000, 18.90, 1},
    {3, u"Карандаш чернографитный HB", u"шт.", 800, 9.40, 1},
    {4, u"Тетрадь 48 л. в клетку", u"шт.", 600, 42.00, 1},
    {5, u"Папка-регистратор 75 мм", u"шт.", 150, 164.70, 1},
    {6, u"Скрепки металлические 28 мм", u"кор.", 120, 36.80, 1},
    {7, u"Мыло хозяйственное 72%, 200 г", u"шт.", 500, 39.90, 2},
    {8, u"Порошок стиральный 3 кг", u"шт.", 90, 529.00, 2},
    {9, u"Средство для мытья посуды 0,5 л", u"шт.", 300, 87.60, 2},
    {10, u"Губки кухонные, 10 шт.", u"пач.", 250, 64.30, 2},
    {11, u"Пакеты для мусора 60 л, 20 шт.", u"пач.", 200, 71.50, 2},
    {12, u"Сахар-песок 1 кг", u"шт.", 1000, 78.40, 3},
    {13, u"Рис круглозёрный 900 г", u"шт.", 600, 96.20, 3},
    {14, u"Гречка ядрица 900 г", u"шт.", 700, 104.90, 3},
    {15, u"Мука пшеничная в/с 2 кг", u"шт.", 400, 118.00, 3},
    {16, u"Чай чёрный листовой 100 г", u"шт.", 400, 129.90, 4},
    {17, u"Кофе молотый 250 г", u"шт.", 240, 389.00, 4},
    {18, u"Вода питьевая 1,5 л, 6 бут.", u"ящ.", 150, 252.00, 4},
    {19, u"Сок яблочный 1 л, 12 шт.", u"ящ.", 80, 1140.00, 4},
    {20, u"Печенье сахарное 500 г, 10 шт.", u"кор.", 60, 1475.50, 4},
    {21, u"Ведро пластиковое 10 л", u"шт.", 120, 145.00, 5},
    {22, u"Швабра с отжимом", u"шт.", 45, 899.90, 5},
    {23, u"Перчатки хозяйственные, р. M", u"пач.", 300, 55.20, 5},
    {24, u"Лампа светодиодная 10 Вт E27", u"шт.", 500, 89.00, 5},
    {25, u"Тушёнка говяжья 325 г", u"шт.", 960, 199.50, 6},
    {26, u"Горошек зелёный 400 г", u"шт.", 720, 74.80, 6},
    {27, u"Молоко сгущённое 380 г", u"шт.", 600, 98.30, 6},
    {28, u"Масло подсолнечное 1 л", u"шт.", 800, 139.90, 7},
    {29, u"Соль поваренная 1 кг", u"шт.", 500, 22.60, 7},
    {30, u"Макароны спагетти 450 г", u"шт.", 900, 64.70, 7},
    {31, u"Уксус столовый 9%, 0,5 л", u"шт.", 200, 39.40, 7},
    {32, u"Бумага туалетная, 12 рул.", u"пач.", 300, 289.00, 8},
    {33, u"Салфетки бумажные, 100 шт.", u"пач.", 500, 47.90, 8},
    {34, u"Полотенца бумажные, 2 рул.", u"пач.", 400, 118.60, 8},
    {35, u"Стаканы одноразовые 200 мл", u"пач.", 250, 132.00, 8},
    {36, u"Батарейки АА, 4 шт.", u"пач.", 400, 169.00, 10},
    {37, u"Калькулятор настольный 12 разр.", u"шт.", 60, 649.00, 10},
    {38, u"Клей-карандаш 21 г", u"шт.", 300, 54.90, 99},
    {39, u"Степлер №24/6 до 20 листов", u"шт.", 80, 279.50, 10},
    {40, u"Ежедневник датированный 2026", u"шт.", 100, std::nullopt, 10},
};

// Warehouse 1: stationery and paper, 2: food, 3: household goods.
// The row of warehouse 3 for goods 45 names goods that do not exist.
constexpr Stock kStock[] = {
    {1, 1, 24.0, 150, 465.00},  {1, 2, 6.5, 820, 24.50},    {1, 3, 4.0, 640, 12.20},    {1, 4, 8.0, 430, 54.90},
    {1, 5, 12.0, 110, 209.00},  {1, 6, 3.5, 95, 47.80},     {1, 32, 30.0, 210, 359.00}, {1, 33, 10.0, 380, 61.50},
    {1, 36, 2.5, 310, 219.00},  {1, 37, 3.0, 42, 829.00},   {2, 12, 18.0, 760, 95.90},  {2, 13, 12.5, 450, 119.00},
    {2, 14, 14.0, 520, 129.50}, {2, 15, 11.0, 280, 146.40}, {2, 16, 6.0, 310, 162.00},  {2, 17, 5.0, 180, 479.00},
    {2, 18, 22.0, 120, 315.00}, {2, 25, 9.5, 700, 245.00},  {2, 26, 7.0, 560, 93.50},   {2, 28, 16.0, 620, 172.90},
    {2, 29, 8.5, 390, 28.70},   {2, 30, 13.0, 710, 81.20},  {3, 7, 5.5, 380, 49.90},    {3, 8, 15.0, 64, 649.00},
    {3, 9, 9.0, 240, 109.50},   {3, 10, 6.0, 190, 79.90},   {3, 21, 20.0, 95, 182.00},  {3, 22, 14.5, 30, 1099.00},
    {3, 34, 12.0, 310, 147.00}, {3, 45, 4.0, 50, 120.00},
};

// Buyer 12 left the form of payment blank; buyer 15 has no invoices.
constexpr Buyer kBuyers[] = {
    {1, u"Смирнов", u"Алексей", u"Петрович", u"ул. Новослободская, д. 14", 40702810501, u"б/нал.", 4959782211,
     u"smirnov@yandex.ru"},
    {2, u"Фёдорова", u"Мария", u"Андреевна", u"ул. Дубининская, д. 57", 40817810612, u"нал.", 4992378844,
     u"fedorova@mail.ru"},
    {3, u"Васильев", u"Константин", u"Игоревич", u"Рязанский пр-т, д. 24, к. 2", 40702810723, u"б/нал.", 4953716690,
     u"kvasiliev@bk.ru"},
    {4, u"Орлова", u"Татьяна", u"Викторовна", u"ул. Маросейка, д. 9", 40817810834, u"нал.", 4956245507,
     u"orlova.t@list.ru"},
    {5, u"Попов", u"Николай", u"Степанович", u"г. Химки, ул. Молодёжная, д. 3", 40702810945, u"б/нал.", 4955731902,
     u"popov@inbox.ru"},
    {6, u"Козлова", u"Светлана", u"Михайловна", u"ул. Шаболовка, д. 34", 40702811056, u"б/нал.", 4999523318,
     u"kozlova@gmail.com"},
    {7, u"Новиков", u"Артём", u"Денисович", u"Каширское ш., д. 61, кв. 8", 40817811167, u"нал.", 4953248876,
     u"novikov@ya.ru"},
    {8, u"Волкова", u"Анна", u"Геннадьевна", u"ул. Пятницкая, д. 71", 40702811278, u"б/нал.", 4959510243,
     u"volkova@mail.ru"},
    {9, u"Михайлов", u"Евгений", u"Борисович", u"г. Мытищи, ул. Мира, д. 19", 40702811389, u"б/нал.", 4955820614,
     u"mikhailov@bk.ru"},
    {10, u"Павлова", u"Людмила", u"Анатольевна", u"ул. Садовая-Кудринская, д. 3", 40817811490, u"нал.", 4952093385,
     u"pavlova@list.ru"},
    {11, u"Степанов", u"Роман", u"Вячеславович", u"Дмитровское ш., д. 100", 40702811501, u"б/нал.", 4994881127,
     u"stepanov@ya.ru"},
    {12, u"Соколова", u"Вера", u"Ивановна", u"ул. Арбат, д. 28", 40817811612, nullptr, 4956973031, u"sokolova@mail.ru"},
    {13, u"Беляков", u"Григорий", u"Фёдорович", u"г. Зеленоград, корп. 1106", 40702811723, u"б/нал.", 4995346698,
     u"belyakov@bk.ru"},
    {14, u"Тарасова", u"Юлия", u"Олеговна", u"ул. Братиславская, д. 15", 40817811834, u"нал.", 4953457719,
     u"tarasova@inbox.ru"},
    {15, u"Крылов", u"Станислав", u"Аркадьевич", u"ул. Молостовых, д. 8", 40702811945, u"б/нал.", 4953017456,
     u"krylov@mail.ru"},
};

// Goods 2, 12 and 28 are sold many times to different buyers.
constexpr Invoice kInvoices[] = {
    {1, u"2025-01-15", 1, 2, 200, 24.50},    {2, u"2025-01-22", 3, 1, 40, 465.00},
    {3, u"2025-02-03", 2, 12, 100, 95.90},   {4, u"2025-02-11", 4, 2, 150, 24.50},
    {5, u"2025-02-19", 5, 14, 80, 129.50},   {6, u"2025-03-04", 6, 32, 30, 359.00},
    {7, u"2025-03-12", 7, 28, 60, 172.90},   {8, u"2025-03-20", 1, 4, 120, 54.90},
    {9, u"2025-04-02", 8, 12, 200, 95.90},   {10, u"2025-04-09", 9, 2, 300, 24.50},
    {11, u"2025-04-17", 10, 7, 50, 49.90},   {12, u"2025-04-28", 11, 8, 12, 649.00},
    {13, u"2025-05-06", 2, 13, 90, 119.00},  {14, u"2025-05-14", 12, 33, 100, 61.50},
    {15, u"2025-05-22", 13, 5, 25, 209.00},  {16, u"2025-06-03", 14, 25, 48, 245.00},
    {17, u"2025-06-10", 3, 28, 40, 172.90},  {18, u"2025-06-18", 5, 12, 150, 95.90},
    {19, u"2025-06-26", 6, 2, 100, 24.50},   {20, u"2025-07-07", 4, 9, 60, 109.50},
    {21, u"2025-07-15", 7, 16, 36, 162.00},  {22, u"2025-07-23", 8, 17, 20, 479.00},
    {23, u"2025-08-04", 9, 36, 50, 219.00},  {24, u"2025-08-12", 1, 3, 200, 12.20},
    {25, u"2025-08-20", 10, 28, 24, 172.90}, {26, u"2025-09-01", 11, 21, 15, 182.00},
    {27, u"2025-09-09", 12, 26, 72, 93.50},  {28, u"2025-09-17", 13, 38, 60, 68.50},
    {29, u"2025-09-25", 14, 30, 100, 81.20}, {30, u"2025-10-06", 2, 14, 60, 129.50},
    {31, u"2025-10-14", 3, 37, 5, 829.00},   {32, u"2025-10-22", 4, 34, 40, 147.00},
    {33, u"2025-11-05", 5, 18, 30, 315.00},  {34, u"2025-11-13", 6, 10, 45, 79.90},
    {35, u"2025-11-21", 7, 12, 120, 95.90},  {36, u"2025-12-02", 8, 22, 6, 1099.00},
    {37, u"2025-12-10", 9, 1, 25, 465.00},   {38, u"2025-12-18", 11, 28, 80, 172.90},
    {39, u"2026-01-19", 1, 2, 250, 24.50},   {40, u"2026-01-27", 10, 15, 50, 146.40},
    {41, u"2026-02-04", 12, 6, 30, 47.80},   {42, u"2026-02-12", 13, 29, 90, 28.70},
    {43, u"2026-02-20", 14, 8, 10, 649.00},  {44, u"2026-03-03", 3, 19, 8, 1425.00},
    {45, u"2026-03-11", 2, 20, 5, 1845.00},  {46, u"2026-03-19", 4, 32, 20, 359.00},
    {47, u"2026-04-07", 5, 13, 70, 119.00},  {48, u"2026-04-15", 6, 4, 90, 54.90},
    {49, u"2026-04-23", 7, 7, 40, 49.90},    {50, u"2026-05-12", 8, 11, 35, 89.40},
    {51, u"2026-05-20", 9, 23, 60, 69.00},   {52, u"2026-06-02", 10, 24, 100, 111.30},
    {53, u"2026-06-16", 11, 2, 180, 24.50},  {54, u"2026-07-07", 12, 27, 48, 122.90},
    {55, u"2026-07-21", 13, 12, 80, 95.90},  {56, u"2026-08-11", 14, 31, 24, 49.30},
    {57, u"2026-09-08", 1, 5, 15, 209.00},   {58, u"2026-10-06", 3, 35, 30, 165.00},
    {59, u"2026-11-10", 8, 39, 10, 349.00},  {60, u"2026-12-01", 6, 28, 50, 172.90},
};

// The null variant still carries the QString type, so a missing text stays distinct from an empty
// one and its type is known when it is bound. QString::fromUtf16 reads up to the terminating zero,
// so the argument must be a terminated literal.
QVariant text(const char16_t* s) {
    return s ? QVariant(QString::fromUtf16(s)) : QVariant(QMetaType::fromType<QString>());
}

// Ids, phones and account numbers pass through here as doubles too. A double holds whole numbers
// exactly up to 2^53, about 9.0e15, so an eleven-digit value such as 40702810110 loses nothing;
// numbers of 17 digits or more could.
QVariant number(double v) { return QVariant(v); }

// Rounded to kopecks so that e.g. 12 × 45.30 is stored as 543.60, not 543.5999….
double amount(double quantity, double price) { return std::round(quantity * price * 100.0) / 100.0; }

// One prepared INSERT reused for every row of a table, naming its columns as the store does.
class Insert {
public:
    // Looks the table up once and prepares the statement for all its rows. The order of the
    // columns given here fixes the order in which row() must receive its values.
    Insert(kit::Database& db, const QString& table, const QStringList& columns) : table_(table) {
        const kit::TableInfo& info = db.table(table);
        QStringList names, marks;
        for (const QString& c : columns) {
            // The lookup replaces the spelling used in this code with the one in the table's
            // description; if the index is out of range, the default built from c keeps the name
            // as given. Quoting matters for names such as TKol-vo, whose hyphen SQL would
            // otherwise read as a minus sign.
            names.append(kit::sql::quoted(info.columns.value(info.columnIndex(c), {c}).name));
            marks.append(u"?"_s);
        }
        // Six columns, as for Sklad, give six question marks, one for each name and in the same
        // order. The three-argument arg() substitutes in a single pass, so a percent sign inside a
        // name is not taken for another placeholder.
        insert_ = db.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(kit::sql::quoted(info.name), names.join(u", "_s),
                                                                      marks.join(u", "_s)));
    }

    // Stores one row by running the prepared statement again. Values are matched to columns by
    // position alone, with the first at index 0, so the list must have the length and order of the
    // constructor's columns. The reset comes before the binding because the statement may still be
    // in the finished state of the previous row.
    void row(std::initializer_list<QVariant> values) {
        kit::Database::forTable(table_, [&] {
            insert_->reset();
            int i = 0;
            for (const QVariant& v : values) insert_->bind(i++, v);
            insert_->runToEnd();
        });
    }

private:
    // Kept for row(), which names the table to forTable on every call.
    QString table_;
    // Owned here, so the statement is destroyed with the Insert at the end of each insert
    // function, before the next table's statement is prepared.
    std::unique_ptr<kit::Statement> insert_;
};

void insertSuppliers(kit::Database& db) {
    Insert ins(db, u"postavshik"_s,
               {u"PID"_s, u"PName1"_s, u"PName2"_s, u"PName3"_s, u"PAdress"_s, u"PTel"_s, u"PRekv"_s, u"PEMail"_s});
    // The phone goes before rekv here, matching PTel and PRekv in the column list above.
    for (const Supplier& s : kSuppliers)
        ins.row({number(s.id), text(s.surname), text(s.firstName), text(s.patronymic), text(s.address),
                 number(double(s.phone)), number(double(s.rekv)), text(s.email)});
}

void insertGoods(kit::Database& db) {
    Insert ins(db, u"Tovar"_s, {u"TID"_s, u"TName"_s, u"TEdIzm"_s, u"TKol-vo"_s, u"TCena"_s, u"TPID"_s, u"TSum"_s});
    // A null of type double, bound for both the price and the sum of an item without a price.
    const QVariant none(QMetaType::fromType<double>());
    for (const Goods& g : kGoods) {
        // A goods item without a price has no sum either.
        const QVariant price = g.price ? QVariant(*g.price) : none;
        // Goods 1 gets 200 × 389.50 = 77900.00. Goods 40 has a quantity of 100 but no price, so
        // its sum is NULL rather than 0, which would read as a real amount.
        const QVariant sum = g.price ? QVariant(amount(g.quantity, *g.price)) : none;
        ins.row({number(g.id), text(g.name), text(g.unit), number(g.quantity), price, number(g.supplierId), sum});
    }
}

void insertBuyers(kit::Database& db) {
    Insert ins(db, u"pokupatel"_s,
               {u"PokID"_s, u"PokName1"_s, u"PokName2"_s, u"PokName3"_s, u"PokAdress"_s, u"PokRekv"_s, u"PokPay"_s,
                u"PokTel"_s, u"PokEMail"_s});
    // Follows the column list, where PokRekv and PokPay come before PokTel, unlike the supplier
    // table.
    for (const Buyer& b : kBuyers)
        ins.row({number(b.id), text(b.surname), text(b.firstName), text(b.patronymic), text(b.address),
                 number(double(b.rekv)), text(b.payment), number(double(b.phone)), text(b.email)});
}

void insertStock(kit::Database& db) {
    Insert ins(db, u"Sklad"_s, {u"SID"_s, u"StID"_s, u"SS"_s, u"SKol-vo"_s, u"SCena"_s, u"SSum"_s});
    // The sum is quantity times the stock price, and the area has no part in it: the first row
    // stores 150 × 465.00 = 69750.00, while its area of 24.0 goes to SS alone.
    for (const Stock& s : kStock)
        ins.row({number(s.warehouseId), number(s.goodsId), number(s.area), number(s.quantity), number(s.price),
                 number(amount(s.quantity, s.price))});
}

// The sum uses the invoice's own price, not the one in Goods: invoice 1 stores 200 × 24.50 =
// 4900.00, although goods 2 is listed there at 18.90.
void insertInvoices(kit::Database& db) {
    Insert ins(db, u"Nakladnaya"_s,
               {u"NID"_s, u"NDate"_s, u"NpokID"_s, u"NtID"_s, u"Nkol-vo"_s, u"NCena"_s, u"NSum"_s});
    for (const Invoice& n : kInvoices)
        ins.row({number(n.id), text(n.date), number(n.buyerId), number(n.goodsId), number(n.quantity), number(n.price),
                 number(amount(n.quantity, n.price))});
}

}  // namespace

// Suppliers go in before the goods that name them, and goods and buyers before the stock and
// invoices that refer to them. Goods 38 and the stock row for goods 45 still point at nothing, so
// a foreign key enforced on those columns would refuse them. The ids are fixed, so the tables are
// expected to be empty: a second call would offer the same ids again. No transaction is opened in
// this function itself.
void fillDemoData(kit::Database& db) {
    insertSuppliers(db);
    insertGoods(db);
    insertBuyers(db);
    insertStock(db);
    insertInvoices(db);
}

}  // namespace data
