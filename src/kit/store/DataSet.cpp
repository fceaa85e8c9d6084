#include "kit/store/DataSet.h"

#include <stdexcept>

#include "kit/store/Catalog.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/RowReader.h"

using namespace Qt::StringLiterals;

namespace kit {

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() = default;

// --- fields ---------------------------------------------------------------------------------

Field& DataSet::addField(const QString& name, std::optional<FieldType> type, int size) {
    checkClosedForFields(name);
    fields_.push_back(std::make_unique<Field>(*this, name, type, size, false));
    return *fields_.back();
}

Field& DataSet::addCalcField(const QString& name, FieldType type, int size) {
    checkClosedForFields(name);
    fields_.push_back(std::make_unique<Field>(*this, name, type, size, true));
    return *fields_.back();
}

// Field objects are bound to the columns when the cursor opens; one added later would have none.
void DataSet::checkClosedForFields(const QString& name) const {
    if (isActive()) fail(u"поле %1 нельзя добавить к открытому набору данных"_s.arg(name));
}

QList<Field*> DataSet::fields() const {
    QList<Field*> list;
    for (const auto& f : fields_) list.append(f.get());
    return list;
}

Field* DataSet::findField(const QString& name) const {
    for (const auto& f : fields_)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const {
    if (Field* f = findField(name)) return *f;
    fail(u"поле %1 не найдено"_s.arg(name));
}

void DataSet::bindFields(const TableInfo& table) {
    if (fields_.empty())
        for (const ColumnInfo& c : table.columns) addField(c.name);
    int calcSlot = int(table.columns.size());
    for (auto& f : fields_) {
        if (f->isCalculated()) {
            f->setSlot(calcSlot++);
            continue;
        }
        const int column = table.columnIndex(f->fieldName());
        if (column < 0) fail(u"поле %1 не найдено"_s.arg(f->fieldName()));
        const ColumnInfo& c = table.columns[column];
        if (!f->typeDeclared_)
            f->resolve(c.type, c.size);
        else if (f->type() == FieldType::String && f->size() == 0)
            f->resolve(FieldType::String, c.size);
        f->setSlot(column);
    }
    slots_ = calcSlot;
}

// --- open and close -------------------------------------------------------------------------

void DataSet::open() {
    if (isActive()) return;
    Storage storage = openStorage();
    bindFields(*storage.table);
    reader_ = std::move(storage.reader);
    reader_->setOnMoveRead([this](const KeysetQuery::Read& read) {
        const QList<DataSetObserver*> observers = observers_;
        for (DataSetObserver* o : observers)
            if (observers_.contains(o)) o->moveReads(read);
    });
    state_ = DataSetState::Browse;
    seenVersion_ = storeVersion();
    position_.restart();  // the first record is read when something asks for it
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

void DataSet::close() {
    if (!isActive()) return;
    // A record still being edited is discarded with the cursor.
    state_ = DataSetState::Inactive;
    modified_ = false;
    dirty_.clear();
    position_.clear();
    current_ = Row();
    reader_.reset();
    closeStorage();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

void DataSet::checkActive() const {
    if (!isActive()) fail(u"набор данных закрыт"_s);
}

void DataSet::fail(const QString& what) const { throw DatabaseError(describe() + u": "_s + what); }

// --- the current record ---------------------------------------------------------------------

Row DataSet::blankRow() const {
    Row row;
    row.values.resize(slots_);
    return row;
}

void DataSet::calculate(Row& row) {
    if (row.values.size() < slots_) row.values.resize(slots_);
    if (!onCalcFields_ || slots_ == int(reader_->table().columns.size())) return;
    Row* saved = calcRow_;
    calcRow_ = &row;
    try {
        onCalcFields_();
    } catch (...) {
        calcRow_ = saved;
        throw;
    }
    calcRow_ = saved;
}

void DataSet::loadCurrent() {
    int at = position_.row();
    Row* row = rowAt(at, true);
    if (!row && at > 0) {
        at = std::max(0, reader_->count() - 1);
        row = rowAt(at, true);
    }
    if (!row) {
        position_.readNone();
        current_ = blankRow();
        return;
    }
    current_ = *row;
    position_.readAt(at);
    calculate(current_);
}

void DataSet::ensureLoaded() {
    if (!position_.isRead() && isActive()) loadCurrent();
}

bool DataSet::eof() {
    ensureLoaded();
    return position_.atEnd();
}

// A position shown as a number is exact: counting from the nearer end makes it so.
int DataSet::recNo() {
    ensureLoaded();
    if (!position_.hasRecord()) return -1;
    reader_->makeExact();
    applyShift();
    return position_.row();
}

Row* DataSet::rowAt(int& pos, bool moving) {
    Row* row = moving ? reader_->moveTo(pos) : reader_->tryAt(pos);
    pos += applyShift();
    return row;
}

// The reader found its rows' exact places: everything the cursor holds by position moves with them,
// and what shows the rows hears of it once the current operation is over.
int DataSet::applyShift() {
    const int shift = reader_->takeShift();
    if (shift == 0) return 0;
    position_.shift(shift);
    QMetaObject::invokeMethod(
        this, [this] { notify(DataEvent::RowsChange); }, Qt::QueuedConnection);
    return shift;
}

// The record is found where it now stands; a record that is gone leaves the current position to
// its neighbour.
void DataSet::locate(qint64 rowid, bool ownChange) {
    const auto row = reader_->read(rowid);
    if (row && reader_->accepts(*row)) {
        position_.aim(reader_->locate(*row, ownChange));
    } else {
        reader_->invalidate();
        position_.aim(std::min(position_.row(), std::max(0, reader_->count() - 1)));
    }
    loadCurrent();
}

void DataSet::reload(bool given) {
    if (!given) reader_->invalidate();
    seenVersion_ = storeVersion();
    position_.restart();
    loadCurrent();
    notify(DataEvent::DataSetChange);
}

void DataSet::showsAround(int above, int below) {
    shownAbove_ = std::max(0, above);
    shownBelow_ = std::max(0, below);
}

bool DataSet::atFreshFirst() const {
    return position_.isRead() && state_ == DataSetState::Browse && position_.row() == 0 &&
           storeVersion() == seenVersion_;
}

void DataSet::resyncIfStale() {
    if (!isActive()) return;
    // The details that follow stand on the same look at the data.
    const Database::Gesture once;
    const quint64 version = storeVersion();
    if (version == seenVersion_) return;
    const quint64 before = std::exchange(seenVersion_, version);
    try {
        readAgain();
    } catch (...) {
        // Rows that could not be read are read again at the next look.
        seenVersion_ = before;
        throw;
    }
}

// In browse the current record is read afresh where it now stands. A pending edit or new record is
// kept as the clerk left it while the rows around it are read again; an edited record that another
// program deleted shows as pending in its place.
void DataSet::readAgain() {
    if (state_ == DataSetState::Browse) {
        ensureLoaded();
        const bool had = position_.hasRecord();
        const auto reread = had ? reader_->reread(current_, position_.row(), shownAbove_, shownBelow_) : std::nullopt;
        if (reread) {
            position_.aim(*reread);
            loadCurrent();
        } else if (had) {
            locate(current_.rowid, false);
        } else {
            reader_->invalidate();
            loadCurrent();
        }
        notify(DataEvent::DataSetChange);
        return;
    }
    reader_->invalidate();
    if (state_ == DataSetState::Edit && !orphaned()) {
        const auto stored = reader_->read(current_.rowid);
        if (stored && sameKey(*stored, shown_) && reader_->accepts(*stored))
            position_.relocate(reader_->locate(*stored, false));
        else
            position_.orphanHere();
    }
    notify(DataEvent::RowsChange);
}

int DataSet::recordCount() {
    checkActive();
    return reader_->count();
}

bool DataSet::isEmpty() {
    checkActive();
    return reader_->count() == 0;
}

// --- moves ----------------------------------------------------------------------------------
// Every move settles the current record first and only then computes its target: the settled
// record may have moved in the order, or a new one may have been dropped.

void DataSet::go(int pos) {
    position_.setStart(false);
    position_.setEnd(false);
    if (pos < 0) pos = 0;
    if (!rowAt(pos, true)) {
        const int n = reader_->count();
        if (n == 0) {
            position_.setStart(true);
            position_.setEnd(true);
            loadCurrent();
            return;
        }
        pos = n - 1;
    }
    ensureLoaded();
    if (pos == position_.row() && position_.hasRecord()) return;
    position_.aim(pos);
    loadCurrent();
    notify(DataEvent::RecordChange);
}

void DataSet::moveTo(int pos) {
    checkActive();
    settle();
    go(pos);
}

void DataSet::moveBy(int delta) {
    checkActive();
    settle();
    ensureLoaded();
    go(position_.row() + delta);
    if (delta < 0 && position_.row() == 0) position_.setStart(true);
}

// A scrollbar's jump: about the position, at the cost of one block wherever it is; the position
// is an estimate until something asks for it exactly.
void DataSet::scrollTo(int pos) {
    checkActive();
    settle();
    ensureLoaded();
    const int n = reader_->count();
    if (n == 0) return;
    pos = std::clamp(pos, 0, n - 1);
    if (!reader_->jump(pos)) return;
    pos += applyShift();
    position_.setStart(false);
    position_.setEnd(false);
    position_.aim(pos);
    loadCurrent();
    notify(DataEvent::RecordChange);
}

void DataSet::first() {
    moveTo(0);
    position_.setStart(true);
}

void DataSet::last() {
    checkActive();
    settle();
    go(reader_->count() - 1);
    position_.setEnd(true);
}

void DataSet::next() {
    checkActive();
    settle();
    ensureLoaded();
    int target = position_.row() + 1;
    if (!rowAt(target)) {
        position_.setEnd(true);
        return;
    }
    go(target);
}

void DataSet::prior() {
    checkActive();
    settle();
    ensureLoaded();
    if (position_.row() <= 0) {
        position_.setStart(true);
        return;
    }
    go(position_.row() - 1);
}

// --- edits ----------------------------------------------------------------------------------

void DataSet::settleDetails() {
    for (DataSet* detail : details_)
        if (detail->isActive()) detail->settle();
}

void DataSet::updateRecord() {
    if (!isEditing()) fail(u"набор данных не в режиме редактирования или вставки"_s);
    const QList<DataSetObserver*> observers = observers_;
    for (DataSetObserver* o : observers) o->updateRecord();
}

void DataSet::settle() {
    checkActive();
    settleDetails();
    if (!isEditing()) return;
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::beginInsert(bool atEnd) {
    checkActive();
    checkCanModify();
    settle();
    ensureLoaded();
    current_ = blankRow();
    current_.rowid = 0;
    initNewRecord(current_);
    state_ = DataSetState::Insert;
    calculate(current_);
    position_.startPending(atEnd);
    modified_ = false;  // the link value of a detail is no change of the clerk's
    dirty_.clear();
    position_.setStart(false);
    position_.setEnd(false);
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

void DataSet::append() { beginInsert(true); }

void DataSet::insert() { beginInsert(false); }

void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    ensureLoaded();
    if (!position_.hasRecord()) {
        append();
        return;
    }
    settle();
    checkCanModify();
    // The record is read afresh: another program may have changed it since it was shown. What was
    // shown stays the baseline of the post, so that a field changed meanwhile is not overwritten
    // unseen.
    auto fresh = reader_->read(current_.rowid);
    if (!fresh || !sameKey(*fresh, current_)) {
        locate(current_.rowid, false);
        notify(DataEvent::DataSetChange);
        fail(u"запись удалена другой программой"_s);
    }
    shown_ = current_;
    current_ = *fresh;
    calculate(current_);
    state_ = DataSetState::Edit;
    modified_ = false;
    dirty_.clear();
    notify(DataEvent::StateChange);
    notify(DataEvent::RecordChange);
}

void DataSet::post() {
    checkActive();
    updateRecord();
    settleDetails();
    qint64 rowid = current_.rowid;
    const bool inserting = state_ == DataSetState::Insert, updating = !inserting && !dirty_.isEmpty();
    if (inserting)
        rowid = insertRow(current_);
    else if (updating)
        refuseConflict(updateRow(current_, dirty_, shown_), u"изменения не записаны"_s);
    // Only now, with the record on disk, does the cursor leave its editing state. Reading it back
    // may fail (a server's session lost after the commit): the cursor shows the record as posted all
    // the same, and reads its rows afresh.
    state_ = DataSetState::Browse;
    position_.rereadHere();
    modified_ = false;
    dirty_.clear();
    try {
        seenVersion_ = storeVersion();
        bool moved = inserting;
        if (updating) {
            // A record whose place in the order stayed is replaced where it is held.
            const auto stored = reader_->read(rowid);
            moved = !stored || !reader_->accepts(*stored) || !reader_->replace(*stored);
        }
        if (moved)
            locate(rowid, true);
        else
            loadCurrent();
    } catch (...) {
        // The record as posted stays current where the cursor stood, its rows read afresh.
        current_.rowid = rowid;
        position_.readAt(position_.row());
        reader_->invalidate();
        notify(DataEvent::StateChange);
        notify(DataEvent::DataSetChange);
        throw;
    }
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

void DataSet::cancel() {
    checkActive();
    if (!isEditing()) return;
    settleDetails();
    const bool edited = state_ == DataSetState::Edit && !orphaned();
    state_ = DataSetState::Browse;
    // A dropped new record, or a deleted one, leaves the cursor where it stood.
    position_.rereadHere();
    modified_ = false;
    dirty_.clear();
    // The record shows as it is stored now, which may not be as it was read.
    if (edited)
        locate(current_.rowid, false);
    else
        loadCurrent();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

void DataSet::remove() {
    checkActive();
    if (state_ == DataSetState::Insert || orphaned()) {
        cancel();
        return;
    }
    ensureLoaded();
    if (!position_.hasRecord()) fail(u"операция невозможна: набор данных пуст"_s);
    settleDetails();
    checkCanModify();
    // Deleted only as it was shown: a record another program changed or replaced stays.
    refuseConflict(deleteRow(state_ == DataSetState::Edit ? shown_ : current_), u"запись не удалена"_s);
    state_ = DataSetState::Browse;
    modified_ = false;
    dirty_.clear();
    seenVersion_ = storeVersion();
    reader_->forget(current_.rowid);
    loadCurrent();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
}

bool DataSet::sameKey(const Row& a, const Row& b) const {
    for (int c : reader_->table().primaryKey)
        if (compareValues(a.values.value(c), b.values.value(c)) != 0) return false;
    return true;
}

// A write the store did not make because another program got there first: nothing was written and
// the clerk's values stay. A record that is gone leaves the rows; the pending edit shows in its
// place until it is cancelled.
void DataSet::refuseConflict(WriteResult result, const QString& consequence) {
    if (result == WriteResult::Written) return;
    seenVersion_ = storeVersion();
    const bool gone = result == WriteResult::Gone;
    if (gone && state_ == DataSetState::Edit && !orphaned()) position_.orphanHere();
    reader_->invalidate();
    if (state_ == DataSetState::Browse) loadCurrent();
    notify(DataEvent::DataSetChange);
    throw ConflictError(describe() + u": "_s +
                        (gone ? u"запись удалена другой программой"_s : u"запись изменена другой программой"_s) +
                        u", "_s + consequence);
}

// --- rows as shown --------------------------------------------------------------------------

bool DataSet::hasPendingRow() const { return state_ == DataSetState::Insert || orphaned(); }

void DataSet::checkPosition() const {
    const bool pending = position_.isPending();
    if (state_ == DataSetState::Insert && !pending) throw std::logic_error("курсор: новая запись не показана");
    if ((state_ == DataSetState::Browse || state_ == DataSetState::Inactive) && pending)
        throw std::logic_error("курсор: в просмотре показана несохранённая запись");
}

int DataSet::displayCount() {
    if (!isActive()) return 0;
    return reader_->count() + (hasPendingRow() ? 1 : 0);
}

int DataSet::pendingDisplayRow() { return position_.pendingRow(reader_->count()); }

int DataSet::currentDisplayRow() {
    if (!isActive()) return -1;
    if (hasPendingRow()) return pendingDisplayRow();
    ensureLoaded();
    return position_.hasRecord() ? position_.row() : -1;
}

int DataSet::storedIndexOf(int displayRow) {
    return hasPendingRow() && displayRow > pendingDisplayRow() ? displayRow - 1 : displayRow;
}

QVariant DataSet::displayValue(int row, const Field& field) {
    if (row == currentDisplayRow()) return current_.values.value(field.slot());
    Row& stored = reader_->at(storedIndexOf(row));
    applyShift();
    if (field.isCalculated() && stored.values.size() < slots_) calculate(stored);
    return stored.values.value(field.slot());
}

qint64 DataSet::rowidAtDisplayRow(int row) {
    checkActive();
    if (hasPendingRow() && row == pendingDisplayRow()) return 0;
    const qint64 rowid = reader_->at(storedIndexOf(row)).rowid;
    applyShift();
    return rowid;
}

std::optional<int> DataSet::displayRowOf(qint64 rowid) {
    if (!isActive() || rowid == 0) return std::nullopt;
    const auto held = reader_->heldPosition(rowid);
    if (!held || !hasPendingRow()) return held;
    return *held >= pendingDisplayRow() ? *held + 1 : *held;
}

// Settling may add or drop a row, so the target is the record itself, not its position.
void DataSet::moveToRecord(qint64 rowid) {
    checkActive();
    settle();
    if (rowid == 0) return;
    if (const auto held = reader_->heldPosition(rowid)) {
        go(*held);
    } else if (auto stored = reader_->read(rowid); stored && reader_->accepts(*stored)) {
        position_.aim(reader_->locate(*stored, false));
        loadCurrent();
        position_.setStart(false);
        position_.setEnd(false);
        notify(DataEvent::RecordChange);
    }
}

std::optional<QVariantList> DataSet::lookup(const QString& keyField, const QVariant& value,
                                            const QStringList& resultFields) {
    checkActive();
    const TableInfo& table = reader_->table();
    const int key = table.columnIndex(keyField);
    if (key < 0) fail(u"поле %1 не найдено"_s.arg(keyField));
    QList<int> columns;
    for (const QString& name : resultFields) {
        const int c = table.columnIndex(name);
        if (c < 0) fail(u"поле %1 не найдено"_s.arg(name));
        columns.append(c);
    }
    auto row = reader_->findFirst(key, value);
    if (!row) return std::nullopt;
    QVariantList result;
    for (int c : columns) result.append(row->values.value(c));
    return result;
}

// --- field access ---------------------------------------------------------------------------

QVariant DataSet::fieldValue(const Field& field) {
    if (calcRow_) return calcRow_->values.value(field.slot());
    ensureLoaded();
    if (!position_.hasRecord()) return {};
    return current_.values.value(field.slot());
}

void DataSet::setFieldValue(Field& field, const QVariant& value) {
    if (calcRow_) {
        if (!field.isCalculated()) fail(u"поле %1 нельзя изменить при вычислении"_s.arg(field.fieldName()));
        calcRow_->values[field.slot()] = value;
        return;
    }
    checkActive();
    if (field.isCalculated()) fail(u"поле %1 вычисляется и не может быть изменено"_s.arg(field.fieldName()));
    if (!isEditing()) fail(u"набор данных не в режиме редактирования или вставки"_s);
    QVariant& slot = current_.values[field.slot()];
    const QVariant old = slot;
    slot = value;
    if (field.onValidate()) {
        try {
            field.onValidate()(field);
        } catch (...) {
            slot = old;
            throw;
        }
    }
    modified_ = true;
    dirty_.insert(field.slot());
    const bool calculated = slots_ > int(reader_->table().columns.size());
    calculate(current_);
    // With calculated fields every shown value may have changed.
    notify(DataEvent::FieldChange, calculated ? nullptr : &field);
}

// --- observers ------------------------------------------------------------------------------

void DataSet::attach(DataSetObserver* observer) {
    if (!observers_.contains(observer)) observers_.append(observer);
}

void DataSet::detach(DataSetObserver* observer) { observers_.removeAll(observer); }

// What the observers do about one event (the details following their master) looks at the data
// once, and what they read goes together.
void DataSet::notify(DataEvent event, Field* field) {
    checkPosition();
    const Database::Gesture once;
    const QList<DataSetObserver*> observers = observers_;
    for (DataSetObserver* o : observers)
        if (observers_.contains(o)) o->dataEventComing(event, field);
    for (DataSetObserver* o : observers)
        if (observers_.contains(o)) o->dataEvent(event, field);
}

}  // namespace kit
