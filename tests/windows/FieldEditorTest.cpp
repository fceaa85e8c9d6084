// The field editor behaves the same in a bound edit and in a grid cell: the size limit, the parse,
// the refusals and Esc. Every case runs against both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "data/OfficeRules.h"
#include "data/Store.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Rules.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;
using kit::ui::MessageKind;

namespace {

// Runs one table of editing scenarios against a bound edit and against a grid cell, so that both
// are held to the same behaviour. Editors builds a window over a one-row table; a scenario gets
// its line edit from open(), types or pastes, and usually calls leave() to settle the text into
// the record. Only post() carries it on to the store, so the checks tell apart the editor's text,
// the cursor's field and the stored column. A last test sets a field from code, without an editor.
const QString kRule = u"телефон не может быть отрицательным!"_s;
const QString kLong = u"Константинопольск"_s;  // 17 characters, one more than the cursor declares

enum class Surface { Edit, Cell };

// One supplier whose surname is longer than this cursor's field and whose phone has a rule.
class Editors {
public:
    // The row goes in by SQL, past the 16-character limit that the cursor puts on PName1. Fields
    // are declared and controls bound before the cursor opens. The last check is an EXPECT because
    // gtest's fatal assertions cannot be used in a constructor.
    Editors() {
        store.exec(u"INSERT INTO postavshik (PID, PName1, PTel) VALUES (1, ?, 100)"_s, {kLong});
        post.addField(u"PID"_s);
        post.addField(u"PName1"_s, kit::FieldType::String, 16);
        post.addField(u"PTel"_s).setOnValidate(
            [](const kit::Field& f) { kit::ui::refuseValue(data::rules::belowZero(f.fieldName(), f.value())); });
        source = new kit::DataSource(&post, &window);
        auto* layout = new QVBoxLayout(&window);
        grid = new kit::DBGrid(&window, source);
        surname = new kit::DBEdit(&window, source, u"PName1"_s);
        phone = new kit::DBEdit(&window, source, u"PTel"_s);
        other = new QPushButton(u"Другое"_s, &window);
        for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(surname), static_cast<QWidget*>(phone),
                           static_cast<QWidget*>(other)})
            layout->addWidget(w);
        post.open();
        EXPECT_TRUE(showActive(&window, {600, 400}));
    }

    // The editor of a field, focused, as the clerk reaches it: the edit itself, or the grid's cell
    // opened with F2.
    QLineEdit* open(Surface surface, const QString& field) {
        if (surface == Surface::Edit) {
            // Only two fields are known here: a name other than PName1 gives the phone, and in the
            // grid its column.
            QLineEdit* edit = field == u"PName1"_s ? surname : phone;
            edit->setFocus();
            QApplication::processEvents();
            return edit;
        }
        // Columns follow the order of the addField calls: PID 0, PName1 1, PTel 2.
        const int column = field == u"PName1"_s ? 1 : 2;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClick(grid, Qt::Key_F2);
        // The cell's editor is found as the widget that F2 gave the focus. The result is null if
        // that is no line edit, so the cases assert it before use.
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }

    void typeOver(QLineEdit* editor, const QString& text) {
        editor->selectAll();
        typeText(editor, text);
    }

    // The text taken away, and the clipboard's pasted with Ctrl+V.
    void pasteOver(QLineEdit* editor, const QString& text) {
        editor->selectAll();
        // Emptying the edit first gives the paste the whole size limit to itself.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }

    // The clerk leaves the editor with the mouse.
    void leave() {
        // The click takes the focus from the editor, which makes it settle its text. After an
        // accepted value a cell's editor may be closed, so the cases read the editor again only
        // where they expect a refusal.
        QTest::mouseClick(other, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Reads by SQL, past the cursor, so a value settled but not posted does not show here. The
    // column name is put into the text because SQL cannot bind an identifier.
    QVariant stored(const QString& column) {
        return store.scalar(u"SELECT \"%1\" FROM postavshik WHERE PID = 1"_s.arg(column));
    }

    // Members are destroyed in reverse order: the window goes first with the controls its layout
    // gave it, then the cursor, then the store that the cursor reads.
    TempStore store{TempStore::Content::Empty};
    MessageRecorder messages;
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};
    QWidget window;
    kit::DataSource* source = nullptr;
    kit::DBGrid* grid = nullptr;
    kit::DBEdit* surname = nullptr;
    kit::DBEdit* phone = nullptr;
    QPushButton* other = nullptr;
};

// The name becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct EditorCase {
    const char* name;
    std::function<void(Editors&, Surface)> run;
};

class FieldEditors : public ::testing::TestWithParam<std::tuple<Surface, EditorCase>> {};

TEST_P(FieldEditors, BehaveTheSameInAnEditAndInACell) {
    const auto& [surface, c] = GetParam();
    // Each pair of surface and case gets its own store and window, so no case sees what another
    // one typed.
    Editors e;
    c.run(e, surface);
}

const EditorCase kEditorCases[] = {
    {"AStoredTextLongerThanTheFieldShowsWhole",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PName1"_s);
         ASSERT_TRUE(editor);
         EXPECT_EQ(editor->text(), kLong);
         // Opening an editor on an overlong text is not a change, so no edit starts.
         EXPECT_EQ(e.post.state(), DataSetState::Browse);
     }},
    {"TypedTextStopsAtTheFieldsSize",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PName1"_s);
         ASSERT_TRUE(editor);
         editor->selectAll();
         QTest::keyClick(editor, Qt::Key_Backspace);
         // Nineteen letters are typed; the first sixteen stay and "прс" is dropped.
         typeText(editor, u"Абвгдеёжзийклмнопрс"_s);
         EXPECT_EQ(editor->text(), u"Абвгдеёжзийклмно"_s);
         EXPECT_EQ(e.post.state(), DataSetState::Edit);  // the first change started the edit
         e.leave();
         EXPECT_TRUE(e.messages.messages.isEmpty());
         EXPECT_EQ(e.stored(u"PName1"_s).toString(), kLong);  // not posted yet
         e.post.post();
         EXPECT_EQ(e.stored(u"PName1"_s).toString(), u"Абвгдеёжзийклмно"_s);
     }},
    // Sizes count characters, as the store's length does: a character outside the basic plane is
    // one, though it takes two UTF-16 units, and the limit never cuts between them.
    {"APasteAtTheLimitKeepsWholeCharactersAndIsStoredAsValidUtf8",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PName1"_s);
         ASSERT_TRUE(editor);
         const QString sixteen = u"абвгдежзийклмно😀"_s;  // 15 letters and an emoji
         // The text has 17 characters but 18 UTF-16 units. Sixteen characters keep the emoji and
         // drop the x, whereas sixteen units would end in the middle of the emoji.
         e.pasteOver(editor, sixteen + u"x"_s);
         EXPECT_EQ(editor->text(), sixteen);
         // Typed into the full text, a letter is refused where it was typed.
         editor->setCursorPosition(3);
         typeText(editor, u"Я"_s);
         EXPECT_EQ(editor->text(), sixteen);
         e.leave();
         EXPECT_TRUE(e.messages.messages.isEmpty()) << e.messages.texts().join(u'|').toStdString();
         e.post.post();
         EXPECT_EQ(e.stored(u"PName1"_s).toString(), sixteen);
         // Compares the stored bytes themselves: 15 letters of two bytes and an emoji of four, 34
         // in all. SQL's hex gives capitals, hence toUpper.
         EXPECT_EQ(e.store.scalar(u"SELECT hex(PName1) FROM postavshik WHERE PID = 1"_s).toString(),
                   QString::fromLatin1(sixteen.toUtf8().toHex().toUpper()));
     }},
    {"AChangedTextLongerThanTheFieldIsRefusedNotCut",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PName1"_s);
         ASSERT_TRUE(editor);
         // Typing over one letter is the one way to a changed text of the stored length.
         editor->setSelection(0, 1);
         // The new letter replaces the selected one, so the length stays 17 and typing allows it;
         // the size is checked on leaving.
         typeText(editor, u"С"_s);
         e.leave();
         ASSERT_EQ(e.messages.messages.size(), 1);
         EXPECT_EQ(e.messages.messages[0].kind, MessageKind::Error);
         EXPECT_TRUE(e.messages.messages[0].text.contains(u"длиннее 16 символов"_s));
         EXPECT_EQ(editor->text(), u"Сонстантинопольск"_s);
         EXPECT_TRUE(editor->hasFocus());
         EXPECT_EQ(e.post.fieldByName(u"PName1"_s).asString(), kLong);
     }},
    {"APastedTextWithAControlTheEditHidesIsRefusedAndNotStored",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PName1"_s);
         ASSERT_TRUE(editor);
         // The length 5 is given because the text would otherwise end at the zero character after
         // two letters.
         e.pasteOver(editor, QString::fromUtf16(u"Ив\0ан", 5));
         e.leave();
         ASSERT_EQ(e.messages.messages.size(), 1) << e.messages.texts().join(u'|').toStdString();
         EXPECT_TRUE(e.messages.messages[0].text.contains(u"«Ив<U+0000>ан» — неправильный текст"_s))
             << e.messages.messages[0].text.toStdString();
         EXPECT_TRUE(editor->hasFocus());
         EXPECT_EQ(e.post.fieldByName(u"PName1"_s).asString(), kLong);
         EXPECT_EQ(e.stored(u"PName1"_s).toString(), kLong);
     }},
    {"TextIsParsedByTheFieldsType",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PTel"_s);
         ASSERT_TRUE(editor);
         e.typeOver(editor, u"12,5"_s);
         e.leave();
         EXPECT_TRUE(e.messages.messages.isEmpty());
         // The comma is the decimal separator. Nothing is posted here, so the value is read from
         // the cursor's field.
         EXPECT_EQ(e.post.fieldByName(u"PTel"_s).asFloat(), 12.5);
     }},
    {"TextThatIsNoNumberGoesToTheGeneralErrorBoxAndStays",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PTel"_s);
         ASSERT_TRUE(editor);
         e.typeOver(editor, u"12-34"_s);
         e.leave();
         ASSERT_EQ(e.messages.messages.size(), 1);
         EXPECT_EQ(e.messages.messages[0].kind, MessageKind::Error);
         EXPECT_TRUE(e.messages.messages[0].text.contains(u"«12-34» — неправильное число"_s))
             << e.messages.messages[0].text.toStdString();
         EXPECT_EQ(editor->text(), u"12-34"_s);
         EXPECT_TRUE(editor->hasFocus());
         EXPECT_EQ(e.post.fieldByName(u"PTel"_s).asFloat(), 100.0);
     }},
    {"ARuleRefusalKeepsTheTextSelectedWithTheFocus",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PTel"_s);
         ASSERT_TRUE(editor);
         // "-5" parses as a number, so it is the field's rule that refuses it. With the text left
         // selected, the next key typed replaces it.
         e.typeOver(editor, u"-5"_s);
         e.leave();
         EXPECT_EQ(e.messages.texts(), QStringList{kRule});
         EXPECT_EQ(editor->text(), u"-5"_s);
         EXPECT_EQ(editor->selectedText(), u"-5"_s);
         EXPECT_TRUE(editor->hasFocus());
         EXPECT_EQ(e.post.state(), DataSetState::Edit);
         EXPECT_EQ(e.stored(u"PTel"_s).toDouble(), 100.0);
     }},
    {"EscTakesBackTheTypedText",
     [](Editors& e, Surface s) {
         QLineEdit* editor = e.open(s, u"PTel"_s);
         ASSERT_TRUE(editor);
         e.typeOver(editor, u"999"_s);
         QTest::keyClick(editor, Qt::Key_Escape);
         EXPECT_EQ(editor->text(), u"100"_s);
         // With 100 back in the editor, leaving it has nothing to refuse and the field keeps its
         // value.
         e.leave();
         EXPECT_TRUE(e.messages.messages.isEmpty());
         EXPECT_EQ(e.post.fieldByName(u"PTel"_s).asFloat(), 100.0);
     }},
};

// A text with half a character, set by a handler, is refused: the store only ever holds valid
// UTF-8.
TEST(FieldText, WithHalfACharacterIsRefusedAndTheStoredTextStays) {
    Editors e;
    e.post.edit();
    // 0xD83D is the first half of a surrogate pair with no second half. The text is only four
    // units long, so size cannot be the reason for the refusal.
    const QString half = u"абв"_s + QChar(0xD83D);
    EXPECT_THROW(e.post.fieldByName(u"PName1"_s).setAsString(half), kit::DatabaseError);
    EXPECT_EQ(e.post.fieldByName(u"PName1"_s).asString(), kLong);
    // The record can still be posted after the refusal, and the untouched 17-letter surname passes
    // although it is longer than the field.
    e.post.post();
    EXPECT_EQ(e.stored(u"PName1"_s).toString(), kLong);
}

// Combine pairs both surfaces with each of the nine cases, which makes 18 tests, with names such
// as Cell_EscTakesBackTheTypedText.
INSTANTIATE_TEST_SUITE_P(Cases, FieldEditors,
                         ::testing::Combine(::testing::Values(Surface::Edit, Surface::Cell),
                                            ::testing::ValuesIn(kEditorCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Surface::Edit ? "Edit_" : "Cell_") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
