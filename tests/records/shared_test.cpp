// What the four record screens share: opening, codes, Add/Modify/Save/Cancel, navigation,
// the lock after a search that found nothing, Delete, Exit, the list page.

#include "screens.h"

namespace records_test {
namespace {

// The form in which Driver::states() describes the screen: each button with "+" for enabled or "-"
// for disabled, in three groups for the row, for navigation and for search and list. The tests
// compare the whole text, so a button that changes without being expected to fails them too.
const QString kBrowsing = QStringLiteral("add+ save- cancel- modify+ del+ exit+ | first+ prev+ next+ last+ | search+ list+");
// The reverse of browsing in every place but one: Exit stays enabled.
const QString kAdding = QStringLiteral("add- save+ cancel+ modify- del- exit+ | first- prev- next- last- | search- list-");
// While the list is in front only Exit, Search and List can be used, since the other buttons act
// on the row of the detail page.
const QString kListPage = QStringLiteral("add- save- cancel- modify- del- exit+ | first- prev- next- last- | search+ list+");

// Takes its argument by value, because replace() changes the string in place and the constants
// must keep their text. A text that already has "first-" comes back unchanged.
QString firstOff(QString states) { return states.replace(QStringLiteral("first+"), QStringLiteral("first-")); }

// Adds nothing to the base fixture; the type of its own gives these tests their suite name, under
// which they are instantiated once for each screen.
class Shared : public RecordScreenTest {};

TEST_P(Shared, OpensOnTheFirstRowInCodeOrderWithBoxesLocked)
{
    // The first row stored has code 3 and the first by code is 1, so the checks below tell the two
    // orders apart.
    c().seed(store(), {3, 1, 2});
    Driver& d = open();
    EXPECT_EQ(d.text(c().code), c().code_(1));
    // seed() gives every row a text with its own number, which lets a test see which row's values
    // are in the boxes.
    EXPECT_EQ(d.text(c().textField), "row1");
    EXPECT_EQ(d.states(), kBrowsing); // Save and Cancel off from the start
    EXPECT_FALSE(d.boxOpen(c().code));
    EXPECT_FALSE(d.boxOpen(c().textField));
    EXPECT_EQ(d.pages()->currentIndex(), 0);
    // The list is filled at opening, even though the detail page is the one in front.
    EXPECT_EQ(d.gridRows(), 3);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(Shared, OpensBlankOnAnEmptyTable)
{
    Driver& d = open();
    int boxesSeen = 0;
    // Also returns the number and date boxes, which derive from QLineEdit. The search text is one
    // as well, but it belongs to no column.
    for (QLineEdit* box : d.screen()->findChildren<QLineEdit*>()) {
        if (box->objectName() == "searchText")
            continue;
        ++boxesSeen;
        const bool number = qobject_cast<widgets::NumberEdit*>(box) != nullptr;
        const bool date = qobject_cast<widgets::DateEdit*>(box) != nullptr;
        // An empty number box reads "0.00" and an empty date box keeps its two dots, so only the
        // plain boxes are really empty.
        EXPECT_EQ(box->text(), number ? "0.00" : date ? ".." : "") << box->objectName().toStdString();
    }
    // Keeps the loop from passing without having looked at anything, should the boxes no longer be
    // found.
    EXPECT_GE(boxesSeen, 7);
    // Modify and Delete are on even without a row. What they do then is tested further down.
    EXPECT_EQ(d.states(), kBrowsing);
}

TEST_P(Shared, AddOpensTheBoxesWithTheNextCodeAndLocksTheRest)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    d.modify(); // leaves typing behind in the boxes
    d.setText(c().textField, QStringLiteral("typed"));
    d.cancel();
    d.add();
    EXPECT_EQ(d.text(c().code), c().code_(3));
    // The text typed during the cancelled Modify must not turn up in the new row.
    EXPECT_EQ(d.text(c().textField), "");
    // The user never types a code: its box stays locked in an Add, and in a Modify as well.
    EXPECT_FALSE(d.boxOpen(c().code));
    EXPECT_TRUE(d.boxOpen(c().textField));
    EXPECT_EQ(d.states(), kAdding);
    // The focus is in the box after the code.
    EXPECT_EQ(d.focusName(), d.screen()->profile().boxes.at(1).column.data());
    // The list page cannot be had while adding.
    d.listPage();
    EXPECT_EQ(d.pages()->currentIndex(), 0);
    EXPECT_EQ(store().count(c().table), 2); // nothing written, nothing reserved
}

TEST_P(Shared, ModifyOpensTheBoxesAndKeepsNavigation)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    d.modify();
    // The code stays locked while the other boxes open, so a Modify cannot move a row to another
    // code.
    EXPECT_TRUE(d.boxOpen(c().textField));
    EXPECT_FALSE(d.boxOpen(c().code));
    // "第一个" was on at opening; Modify turns it on, or, where only navigation does, leaves it on.
    EXPECT_EQ(d.states(), QStringLiteral("add- save+ cancel+ modify- del- exit+ | first+ prev+ next+ last+ | search- list-"));
    d.listPage();
    // The request for the list page is ignored during a Modify, as it is during an Add.
    EXPECT_EQ(d.pages()->currentIndex(), 0);
}

TEST_P(Shared, NewRowIsWrittenAfterOneQuestion)
{
    c().seed(store(), {1});
    Driver& d = open();
    d.add();
    d.type(c().textField, "  brand new  ");
    // The answer must be given in advance, because the question comes up and is answered while
    // save() is still running.
    boxes.yes();
    d.save();
    // Only one question, because code 2 is not in the table yet. A code that is already stored
    // brings a second one.
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(c().title, "确定要保存吗？"), W("操作成功！", "数据保存完毕")}));
    auto row = c().find(store(), 2);
    // Must stop the test on failure, since the next line reads through the row.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(c().textField), "brand new"); // trimmed
    EXPECT_FALSE(d.boxOpen(c().textField));
    // Add had switched "第一个" off. Save switches it on again, except on a screen where only
    // navigation does so.
    EXPECT_EQ(d.states(), c().firstByNavOnly ? firstOff(kBrowsing) : kBrowsing);
    // The new row is the current row: the step back lands on the one before it.
    d.previous();
    EXPECT_EQ(d.text(c().code), c().code_(1));
}

TEST_P(Shared, ChangedRowIsWrittenOnlyAfterTheSecondYes)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    d.modify();
    d.type(c().textField, "changed");
    // Two answers for two questions: the general one, then the one that says the code exists
    // already.
    boxes.yes().yes();
    d.save();
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(c().title, "确定要保存吗？"), Q(c().title, c().exists),
                                                   W("操作成功！", "数据修改完毕")}));
    EXPECT_EQ(c().find(store(), 1)->text(c().textField), "changed");
    // The neighbour is read as well, to show that the update reached one row only.
    EXPECT_EQ(c().find(store(), 2)->text(c().textField), "row2");

    // No to the second question: nothing written, the stored values shown again.
    boxes.clear();
    d.modify();
    d.type(c().textField, "dropped");
    // The first Yes is needed to get to the second question at all.
    boxes.yes().no();
    d.save();
    // Just the two questions: neither a success nor a failure is reported after the No.
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(c().find(store(), 1)->text(c().textField), "changed");
    EXPECT_EQ(d.text(c().textField), "changed");
    EXPECT_FALSE(d.boxOpen(c().textField));
    // The same for all screens, with no exception for "第一个", because a Modify does not switch that
    // button off.
    EXPECT_EQ(d.states(), kBrowsing);
}

TEST_P(Shared, NoToTheFirstQuestionWritesNothingAndKeepsWhatWasTyped)
{
    c().seed(store(), {1});
    Driver& d = open();
    d.add();
    d.type(c().textField, "keep me");
    boxes.no();
    d.save();
    // One row as before, although the boxes still show code 2 and look like a stored row.
    EXPECT_EQ(store().count(c().table), 1);
    EXPECT_EQ(d.text(c().code), c().code_(2));
    EXPECT_EQ(d.text(c().textField), "keep me");
    EXPECT_TRUE(d.boxOpen(c().textField));
    EXPECT_EQ(d.states(), c().firstByNavOnly ? firstOff(kBrowsing) : kBrowsing); // as after a Save
    // Modify picks the typing up again and Save writes it under the code shown.
    d.modify();
    // One Yes is enough. Save looks at whether the code is stored, not at which button opened the
    // boxes, and code 2 is still new.
    boxes.yes();
    d.save();
    ASSERT_TRUE(c().find(store(), 2));
    EXPECT_EQ(c().find(store(), 2)->text(c().textField), "keep me");
}

TEST_P(Shared, ModifyThenNextThenSaveUpdatesTheNextRow)
{
    c().seed(store(), {1, 2, 3});
    Driver& d = open();
    d.modify();
    d.type(c().textField, "lost");
    // Navigation stays possible during a Modify, and the step loads the next row over what was
    // typed.
    d.next();
    EXPECT_EQ(d.text(c().code), c().code_(2));
    EXPECT_EQ(d.text(c().textField), "row2"); // the typing was dropped
    EXPECT_TRUE(d.boxOpen(c().textField));    // still modifying
    d.type(c().textField, "second");
    // Row 2 is a stored row, so both questions come.
    boxes.yes().yes();
    d.save();
    // All three rows are read, since the fault to catch would be the text landing in the row where
    // the Modify began.
    EXPECT_EQ(c().find(store(), 1)->text(c().textField), "row1");
    EXPECT_EQ(c().find(store(), 2)->text(c().textField), "second");
    EXPECT_EQ(c().find(store(), 3)->text(c().textField), "row3");
}

TEST_P(Shared, CancelShowsTheRowThatWasCurrentAndDropsTheCode)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    // Steps off the first row, so that Cancel has to return to the row that was current and not
    // just to the start of the table.
    d.next();
    d.add();
    d.type(c().textField, "never");
    d.cancel();
    EXPECT_EQ(d.text(c().code), c().code_(2));
    EXPECT_EQ(d.text(c().textField), "row2");
    EXPECT_FALSE(d.boxOpen(c().textField));
    EXPECT_EQ(store().count(c().table), 2);
    EXPECT_EQ(boxes.count(), 0);
    d.add();
    EXPECT_EQ(d.text(c().code), c().code_(3)); // the same code again: nothing was reserved
}

TEST_P(Shared, TheEndsOfTheTableSayWhereTheyAre)
{
    c().seed(store(), {1, 2, 3});
    Driver& d = open();
    // The screen opens with all four buttons enabled, even on the first row. Only the attempt to
    // go further back brings the message and switches off "first" and "previous".
    d.previous();
    EXPECT_EQ(boxes.last(), W("信息窗口", "已是第一个记录"));
    EXPECT_EQ(d.text(c().code), c().code_(1));
    EXPECT_EQ(d.navStates(), "--++");
    // A step that succeeds switches all four buttons on again.
    d.next();
    EXPECT_EQ(d.text(c().code), c().code_(2));
    EXPECT_EQ(d.navStates(), "++++");
    // Going to the end directly locks "next" and "last" at once, with no message.
    d.last();
    EXPECT_EQ(d.text(c().code), c().code_(3));
    EXPECT_EQ(d.navStates(), "++--");
    boxes.clear();
    d.click("nextButton"); // disabled at the end: nothing happens
    EXPECT_EQ(boxes.count(), 0);
    // Back to row 2, which enables the next button again. Of the two steps that follow, the first
    // reaches row 3 and the second has nowhere to go.
    d.previous();
    d.next();
    d.next();
    EXPECT_EQ(boxes.last(), W("管理窗口", "已经是最后一条记录"));
    EXPECT_EQ(d.text(c().code), c().code_(3));
    EXPECT_EQ(d.navStates(), "++--");
    // The mirror image of last(): the two buttons that lead backwards go off.
    d.first();
    EXPECT_EQ(d.text(c().code), c().code_(1));
    EXPECT_EQ(d.navStates(), "--++");
}

TEST_P(Shared, AnEmptyTableAnswersAtBothEndsAndRefusesAnEmptyCode)
{
    Driver& d = open();
    // There is no first record here, but the step back answers as it does on the first row of a
    // filled table.
    d.previous();
    EXPECT_EQ(boxes.last(), W("信息窗口", "已是第一个记录"));
    EXPECT_EQ(d.navStates(), "--++");
    d.next();
    EXPECT_EQ(boxes.last(), W("管理窗口", "已经是最后一条记录"));
    EXPECT_EQ(d.text(c().code), "");
    // Where the next step goes by the selection, an empty table locks all navigation and Modify as
    // well. The visit to the list page and back releases them; without it the modify() below would
    // meet a disabled button.
    if (c().nextBySelection) {
        EXPECT_EQ(d.navStates(), "----"); // nothing to step through: locked
        EXPECT_FALSE(d.button("cmodify")->isEnabled());
        d.listPage();
        d.detailPage();
    } else {
        EXPECT_EQ(d.navStates(), "++--");
    }
    boxes.clear();
    d.modify();
    boxes.yes();
    d.save();
    // With no code in the box nothing can be saved. A screen with a text for this case shows it
    // after the question; the others just stop without a word.
    if (c().emptyCode.isEmpty())
        EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(c().title, "确定要保存吗？")});
    else
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(c().title, "确定要保存吗？"), W("操作失败！", c().emptyCode)}));
    EXPECT_EQ(store().count(c().table), 0);
    // The refused Save ends the Modify all the same: the boxes are locked and Save is off again.
    EXPECT_FALSE(d.boxOpen(c().textField));
    EXPECT_FALSE(d.button("csave")->isEnabled());
}

TEST_P(Shared, ASearchThatFindsNothingLocksNavigationUntilTheDetailPageComesBack)
{
    c().seed(store(), {1, 2, 3});
    Driver& d = open();
    // Moves to row 2, so that a detail page left alone can be told from one that went back to the
    // first row.
    d.next();
    d.search(qs(c().code), "=", "XX");
    EXPECT_EQ(boxes.last(), W("信息窗口", c().notFound));
    EXPECT_TRUE(d.screen()->noResult());
    EXPECT_EQ(d.states(), QStringLiteral("add+ save- cancel- modify- del- exit+ | first- prev- next- last- | search+ list+"));
    EXPECT_EQ(d.text(c().code), c().code_(2)); // the detail page keeps what it showed
    // The list shows the empty result while the detail page still shows row 2, so the two pages
    // disagree from here on.
    EXPECT_EQ(d.gridRows(), 0);

    // A visit to the list page re-enables them; each button then locks them again.
    const QString released = c().firstByNavOnly ? firstOff(kBrowsing) : kBrowsing;
    struct Step {
        const char* button;
        QString message; // empty: none
    } steps[] = {
        {"previousButton", W("信息窗口", "已是第一个记录")},
        {"nextButton", W("管理窗口", "已经是最后一条记录")},
        {"firstButton", {}},
        {"lastButton", {}},
    };
    // Each button needs its own visit to the list page, because the button pressed before it has
    // locked navigation again.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        d.listPage();
        EXPECT_EQ(d.states(), kListPage);
        d.detailPage();
        EXPECT_EQ(d.states(), released);
        if (!d.button(s.button)->isEnabled())
            continue; // "第一个" of a screen where only navigation enables it
        boxes.clear();
        d.click(s.button);
        // Previous and next report the end of the table; first and last lock the buttons without a
        // message.
        EXPECT_EQ(boxes.count(), s.message.isEmpty() ? 0 : 1);
        if (!s.message.isEmpty()) {
            EXPECT_EQ(boxes.last(), s.message);
        }
        EXPECT_EQ(d.text(c().code), c().code_(2)); // the empty result has no rows to move to
        EXPECT_EQ(d.navStates(), "----");
        EXPECT_FALSE(d.button("cmodify")->isEnabled());
        EXPECT_FALSE(d.button("cdel")->isEnabled());
    }
}

TEST_P(Shared, AfterANoResultSearchAnAddAndASaveNextFollowsTheScreensRule)
{
    c().seed(store(), {1, 2, 3});
    Driver& d = open();
    // Sets the no-result flag, which then stays set through the Add and the Save.
    d.search(qs(c().code), "=", "XX");
    d.add();
    boxes.yes();
    d.save();
    EXPECT_EQ(d.text(c().code), c().code_(4));
    boxes.clear();
    d.next();
    EXPECT_EQ(boxes.last(), W("管理窗口", "已经是最后一条记录"));
    // The screens part here. After the message one kind stays on the new row 4, the other ends on
    // row 3 with navigation locked.
    if (c().nextBySelection) {
        // The table is the active selection again: a plain step, which here meets the end.
        EXPECT_EQ(d.text(c().code), c().code_(4));
        EXPECT_EQ(d.navStates(), "++--");
        EXPECT_TRUE(d.button("cmodify")->isEnabled());
    } else {
        // The no-result flag still rules: the message, a step back, the lock.
        EXPECT_EQ(d.text(c().code), c().code_(3));
        EXPECT_EQ(d.navStates(), "----");
    }
    // Releases the buttons but does not clear the flag: the step back that follows brings the
    // message for the start of the table and locks navigation again, on every screen.
    d.listPage();
    d.detailPage();
    d.previous();
    EXPECT_EQ(boxes.last(), W("信息窗口", "已是第一个记录"));
    EXPECT_EQ(d.navStates(), "----");
    // The next search clears the flag.
    d.search(qs(c().code), "like", "000");
    // Every seeded code contains "000", so this search is sure to find rows.
    EXPECT_FALSE(d.screen()->noResult());
}

TEST_P(Shared, AfterASearchThatFoundRowsNavigationRunsThroughTheWholeTable)
{
    c().seed(store(), {1, 2, 3, 4, 5});
    Driver& d = open();
    // The last three digits of code 2 occur in none of the other four codes, so one row is found.
    d.search(qs(c().code), "like", c().code_(2).right(3)); // "002"
    EXPECT_EQ(d.gridRows(), 1);
    EXPECT_EQ(d.text(c().code), c().code_(2));
    // Two steps from row 2 lead to 3 and 4, neither of which is in the result.
    d.next();
    d.next();
    EXPECT_EQ(d.text(c().code), c().code_(4)); // past the rows found
    EXPECT_EQ(d.gridRows(), 1);                // the list still shows the result
}

TEST_P(Shared, ASearchThatFindsRowsAfterOneThatFoundNothingFollowsTheScreensRule)
{
    c().seed(store(), {1, 2, 3});
    Driver& d = open();
    d.search(qs(c().code), "=", "XX");
    d.search(qs(c().code), "=", c().code_(3));
    EXPECT_EQ(d.text(c().code), c().code_(3));
    EXPECT_FALSE(d.screen()->noResult());
    // Finding rows clears the flag, but Modify and Delete stay locked from the search before. They
    // come back with the visit to the list page below.
    EXPECT_FALSE(d.button("cmodify")->isEnabled());
    EXPECT_FALSE(d.button("cdel")->isEnabled());
    // Three outcomes in the order first, previous, next, last. The supplier screen keeps all four
    // locked, a screen that enables "第一个" only by navigation gets the other three back, and the
    // rest get all of them.
    const char* expected = c().table == db::tables::gys ? "----" : c().firstByNavOnly ? "-+++" : "++++";
    EXPECT_EQ(d.navStates(), expected);
    d.listPage();
    d.detailPage();
    EXPECT_TRUE(d.button("cmodify")->isEnabled());
    EXPECT_TRUE(d.button("nextButton")->isEnabled());
}

TEST_P(Shared, EmptySearchConditionIsRefused)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    d.next();
    // The text is there and the operator is missing; the second search has it the other way round,
    // and its blanks count as no text.
    d.search(qs(c().code), "", "SP");
    EXPECT_EQ(boxes.last(), W("操作失败！", "请输入查询条件！"));
    d.search(qs(c().code), "=", "   ");
    EXPECT_EQ(boxes.last(), W("操作失败！", "请输入查询条件！"));
    EXPECT_EQ(boxes.count(), 2);
    // A refused search leaves the current row alone as well as the list.
    EXPECT_EQ(d.text(c().code), c().code_(2));
    EXPECT_EQ(d.gridRows(), 2); // no search ran
    EXPECT_EQ(d.states(), kBrowsing);
}

TEST_P(Shared, DeleteRemovesTheRowShownAndEveryRowWithABlankCode)
{
    c().seed(store(), {1, 2, 3});
    // Two kinds of blank code: this row is stored without a value for it, the next one with three
    // blanks.
    store().insertNamed(c().table, {{c().textField, QStringLiteral("blank one")}});
    store().insertNamed(c().table, {{c().code, QStringLiteral("   ")}, {c().textField, QStringLiteral("blank two")}});
    Driver& d = open();
    // Leaves one row in the list, so that the return to the whole table after the Delete can be
    // seen.
    d.search(qs(c().code), "=", c().code_(2));
    d.listPage();
    EXPECT_EQ(d.gridRows(), 1);
    d.detailPage();
    // Taken after the visit to both pages, because what the Delete must keep is the state of the
    // buttons just before it.
    const QString before = d.states();
    boxes.yes();
    d.del();
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(c().title, "确定要删除吗？"), W("操作成功！", "删除完毕")}));
    // Five rows were stored. The one shown and the two blank ones are gone, which leaves codes 1
    // and 3.
    EXPECT_EQ(store().count(c().table), 2);
    EXPECT_FALSE(c().find(store(), 2));
    EXPECT_EQ(d.text(c().code), c().code_(1)); // the first row
    EXPECT_EQ(d.gridRows(), 2);                 // the whole table again
    EXPECT_EQ(d.gridCell(1, 0), c().code_(3));
    EXPECT_EQ(d.states(), before);

    // No to the question deletes nothing.
    boxes.clear();
    // With the No there is only the question and no report after it.
    boxes.no();
    d.del();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(store().count(c().table), 2);
}

TEST_P(Shared, DeleteWhileAnotherCopyIsWritingTellsTheUserAndDeletesNothing)
{
    // Another copy's write holds a data directory's whole file; on a server it holds the books'
    // lock, which a record's save or removal (one statement) does not wait for.
    SKIP_ON_SERVER(data);
    c().seed(store(), {1, 2});
    Driver& d = open();
    // Shortens the wait for the lock, so the refused Delete gives up soon instead of holding up
    // the test.
    store().setLockWait(50);
    auto other = data.openAnother();
    {
        // Holds the lock until the commit at the end of the block. The insert goes to a table that
        // no record screen uses, so what stops the Delete is the lock and not a clash over the
        // same row.
        db::Transaction holder(*other);
        other->insertNamed(db::tables::jsfs, {{"结算方式", QStringLiteral("held")}});
        boxes.yes();
        d.del();
        // The question and then the error. An assertion, because the lines below read the last
        // box.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop);
        EXPECT_EQ(boxes.shown().back().title, "操作失败！");
        // Only asks that some text is there, because its wording is not fixed here.
        EXPECT_FALSE(boxes.shown().back().text.isEmpty());
        EXPECT_EQ(d.text(c().code), c().code_(1));
        // Gives the lock back before the second try, which is then expected to succeed.
        holder.commit();
    }
    EXPECT_EQ(store().count(c().table), 2);
    boxes.clear();
    boxes.yes();
    d.del();
    EXPECT_EQ(boxes.last(), W("操作成功！", "删除完毕"));
    EXPECT_EQ(store().count(c().table), 1);
}

TEST_P(Shared, SaveWhileAnotherCopyIsWritingKeepsTheTypingForAnotherTry)
{
    // Another copy's write holds a data directory's whole file; on a server it holds the books'
    // lock, which a record's save or removal (one statement) does not wait for.
    SKIP_ON_SERVER(data);
    Driver& d = open();
    store().setLockWait(50);
    auto other = data.openAnother();
    // The Add starts before the other copy takes the lock, so only the Save meets it.
    d.add();
    d.type(c().textField, "patient");
    {
        db::Transaction holder(*other);
        other->insertNamed(db::tables::jsfs, {{"结算方式", QStringLiteral("held")}});
        boxes.yes();
        d.save();
        EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop);
        holder.commit();
    }
    EXPECT_EQ(store().count(c().table), 0);
    EXPECT_EQ(d.text(c().textField), "patient");
    EXPECT_TRUE(d.boxOpen(c().textField));
    // A failed write keeps the screen in the Add, unlike a No to the question, which puts the
    // buttons back as after a Save.
    EXPECT_EQ(d.states(), kAdding);
    // Still a single question, since the failed try left no row under this code.
    boxes.yes();
    d.save();
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕"));
    ASSERT_TRUE(c().find(store(), 1));
    EXPECT_EQ(c().find(store(), 1)->text(c().textField), "patient");
}

TEST_P(Shared, ExitDuringAnAddWritesNothing)
{
    c().seed(store(), {1});
    Driver& d = open();
    d.add();
    d.type(c().textField, "unsaved");
    // Only a screen that asks before closing runs this part. The No keeps it open, and the Yes set
    // at the end of the block answers the exit() that follows it.
    if (c().exitAsks) {
        boxes.no();
        d.exit();
        EXPECT_EQ(boxes.last(), Q("供应商管理", "真的想要退出吗？"));
        EXPECT_TRUE(d.isOpen());
        EXPECT_EQ(d.text(c().textField), "unsaved"); // the Add goes on
        EXPECT_EQ(d.states(), kAdding);
        boxes.yes();
    }
    d.exit();
    EXPECT_FALSE(d.isOpen());
    // Two questions, one for each exit(), or none on the screens that close at once.
    EXPECT_EQ(boxes.count(), c().exitAsks ? 2 : 0);
    EXPECT_EQ(store().count(c().table), 1);
}

TEST_P(Shared, TheCloseBoxClosesWithoutAQuestion)
{
    Driver& d = open();
    d.add();
    // Closes the window itself instead of pressing Exit, so even the screen that asks on Exit must
    // not ask here, although an Add is under way.
    d.screen()->close();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(store().count(c().table), 0);
}

TEST_P(Shared, ARowPickedInTheGridIsWhereNavigationGoesOn)
{
    c().seed(store(), {1, 2, 3, 4, 5});
    Driver& d = open();
    d.listPage();
    widgets::Grid* g = d.grid();
    // The click goes to the viewport, which is the widget that takes the mouse in an item view and
    // the one whose coordinates visualRect() uses. Row 2 counted from zero is code 3.
    const QRect cell = g->visualRect(g->model()->index(2, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g->selectedRow(), 2);
    d.detailPage();
    EXPECT_EQ(d.text(c().code), c().code_(1)); // not reloaded
    // The boxes still show row 1, but the step starts from the picked code 3 and so arrives at 4.
    d.next();
    EXPECT_EQ(d.text(c().code), c().code_(4));

    // A search result in the grid does not move the current row.
    d.search(qs(c().code), "like", "0000");
    d.listPage();
    // The search found all five rows and showed code 1. The click picks code 4, yet the next step
    // goes to 2, so it started from the row shown.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(3, 0)).center());
    d.detailPage();
    d.next();
    EXPECT_EQ(d.text(c().code), c().code_(2));
}

// Runs every Shared test on each screen, including those further down the file, because googletest
// combines tests and parameters only when the program starts.
INSTANTIATE_TEST_SUITE_P(Screens, Shared, ::testing::ValuesIn(kAllScreens), caseName);

// ---------------------------------------------------------------------------------------------
// Codes

struct CodeCase {
    // The codes already in the table, in the order they are stored, and the code that Add must
    // then offer.
    const ScreenCase* screen;
    std::vector<const char*> existing;
    const char* offered; // nullptr: no Add
};

// Prints only the last stored code, which is not always the greatest: the case ending in 42 reads
// "after SP00013".
std::ostream& operator<<(std::ostream& o, const CodeCase& c)
{
    return o << c.screen->name << " after " << (c.existing.empty() ? "nothing" : c.existing.back());
}

class Codes : public ::testing::TestWithParam<CodeCase> {
protected:
    // The settings are shared by the whole process and must not carry over into the next test.
    void TearDown() override { app::Settings::instance().resetForNewRun(); }
    TempData data;
    Boxes boxes;
};

TEST_P(Codes, AddOffersTheGreatestCodePlusOne)
{
    const CodeCase& k = GetParam();
    // Only the code is filled in, since nothing else of a row matters for the next number.
    for (const char* code : k.existing)
        data.store().insertNamed(k.screen->table, {{k.screen->code, QString::fromLatin1(code)}});
    Driver d(k.screen->open(data.store()));
    // Kept to show that a refused Add changes no button.
    const QString before = d.states();
    d.add();
    if (k.offered) {
        EXPECT_EQ(d.text(k.screen->code), QString::fromLatin1(k.offered));
        EXPECT_EQ(boxes.count(), 0);
    } else {
        // Five digits used up: a warning, and the screen stays as it was.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "操作失败！");
        // The warning has to name the code that blocks the numbering, for example "SP99999".
        EXPECT_TRUE(boxes.shown()[0].text.contains(k.screen->prefix + "99999"));
        EXPECT_EQ(d.states(), before);
        EXPECT_FALSE(d.boxOpen(k.screen->textField));
    }
}

// Among the goods, 7, 41 and 13 give 42, so the greatest code counts and not the last one stored.
// 9 gives 00010, with the zeros kept. 99998 still leads to 99999, the last code there is. With 1
// and 99999 stored no code is offered, though nearly all numbers between them are free.
INSTANTIATE_TEST_SUITE_P(
    Screens, Codes,
    ::testing::Values(CodeCase{&kGoods, {}, "SP00001"}, CodeCase{&kGoods, {"SP00007", "SP00041", "SP00013"}, "SP00042"},
                      CodeCase{&kGoods, {"SP00009"}, "SP00010"}, CodeCase{&kGoods, {"SP00123"}, "SP00124"},
                      CodeCase{&kGoods, {"SP00001", "SP99999"}, nullptr}, CodeCase{&kCustomers, {}, "KH00001"},
                      CodeCase{&kCustomers, {"KH00017"}, "KH00018"}, CodeCase{&kCustomers, {"KH99999"}, nullptr},
                      CodeCase{&kSuppliers, {}, "GYS00001"}, CodeCase{&kSuppliers, {"GYS00099"}, "GYS00100"},
                      CodeCase{&kSuppliers, {"GYS99998"}, "GYS99999"}, CodeCase{&kSuppliers, {"GYS99999"}, nullptr},
                      CodeCase{&kEmployees, {}, "YG00001"}, CodeCase{&kEmployees, {"YG00009"}, "YG00010"},
                      CodeCase{&kEmployees, {"YG99999"}, nullptr}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.screen->name) + std::to_string(i.index); });

TEST_P(Shared, TheGreatestCodeDeletedIsHandedOutAgainAndGapsAreNotFilled)
{
    c().seed(store(), {1, 41});
    Driver& d = open();
    d.add();
    // 42 and not 2: the free numbers after 1 are passed over.
    EXPECT_EQ(d.text(c().code), c().code_(42));
    boxes.yes();
    d.save();
    ASSERT_TRUE(c().find(store(), 42));
    boxes.yes();
    d.del(); // the new row is the one shown
    EXPECT_FALSE(c().find(store(), 42));
    d.add();
    // The number comes from the rows in the table at this moment. With 42 deleted, 41 is the
    // greatest again.
    EXPECT_EQ(d.text(c().code), c().code_(42));
}

} // namespace
} // namespace records_test

namespace records_test {
namespace {

TEST_P(Shared, TwoOpenScreensKeepTheirOwnRowFlagsAndResult)
{
    c().seed(store(), {1, 2, 3});
    Driver& a = open();
    // A second screen over the same store, so rows are shared while the current row, the flag and
    // the list must not be.
    Driver b(c().open(store()));
    a.search(qs(c().code), "=", "XX");
    EXPECT_TRUE(a.screen()->noResult());
    EXPECT_FALSE(b.screen()->noResult());
    EXPECT_EQ(b.gridRows(), 3); // the other screen's list is untouched
    EXPECT_TRUE(b.button("nextButton")->isEnabled());
    b.next();
    EXPECT_EQ(b.text(c().code), c().code_(2));
    EXPECT_EQ(a.text(c().code), c().code_(1));

    // A row added in one screen is there for the other's next step and its list page.
    b.add();
    boxes.yes();
    b.save();
    // The first screen is still locked by its search that found nothing; the visit to its list
    // page releases it.
    a.listPage();
    a.detailPage();
    a.search(qs(c().code), "like", "0");
    // Every code contains a zero, so the result is the whole table with the row just added in the
    // other screen.
    EXPECT_EQ(a.gridRows(), 4);
    a.last();
    EXPECT_EQ(a.text(c().code), c().code_(4));
}

TEST_P(Shared, WhenAnotherScreenRemovesTheRowShownTheStepsGoToItsNeighbours)
{
    c().seed(store(), {1, 2, 3, 4, 5});
    Driver& a = open();
    Driver b(c().open(store()));
    // Walks from the first row to code n and deletes it there. The row must exist, or the loop
    // would never end. The boxes this brings up are cleared by the caller before it counts its
    // own.
    auto removeIn = [&](Driver& d, int n) {
        d.first();
        while (d.text(c().code) != c().code_(n))
            d.next();
        boxes.yes();
        d.del();
    };

    a.next();
    ASSERT_EQ(a.text(c().code), c().code_(2));
    removeIn(b, 2);
    boxes.clear();
    // The row this screen stands on is gone from the table, yet the step goes by its code: the
    // next one after 2 is 3.
    a.next();
    EXPECT_EQ(a.text(c().code), c().code_(3));
    EXPECT_EQ(boxes.count(), 0);

    // The screen reads its row again (Cancel of a Modify) and finds it gone: it shows nothing of
    // it, and the steps still go on from where it stood.
    removeIn(b, 3);
    boxes.clear();
    a.modify();
    a.cancel();
    // Cancel reads the row again from the table. Since it no longer exists, the boxes are emptied
    // instead of showing the old values.
    EXPECT_EQ(a.text(c().code), "");
    a.next();
    EXPECT_EQ(a.text(c().code), c().code_(4));
    // The streamed part is evaluated only if the check fails, so last() is not called while there
    // is no box.
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
    EXPECT_EQ(a.navStates(), "++++");

    removeIn(b, 4);
    boxes.clear();
    a.modify();
    a.cancel();
    a.previous();
    // Codes 2, 3 and 4 have been removed by now, so the nearest row before 4 is 1.
    EXPECT_EQ(a.text(c().code), c().code_(1));
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
}

TEST_P(Shared, ARowPickedInTheGridThatAnotherScreenRemovedIsWhereNavigationGoesOn)
{
    c().seed(store(), {1, 2, 3, 4, 5});
    Driver& a = open();
    Driver b(c().open(store()));
    a.listPage();
    widgets::Grid* g = a.grid();
    // Makes sure that the list row clicked later is the one the other screen removes.
    ASSERT_EQ(a.gridCell(2, 0), c().code_(3));
    // Removed in the other screen while this list still shows it.
    b.next();
    b.next();
    ASSERT_EQ(b.text(c().code), c().code_(3));
    boxes.yes();
    b.del();
    boxes.clear();
    // The list has not been read again, so it still has code 3 at this place and the click picks a
    // row that is no longer stored.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 0)).center());
    a.detailPage();
    a.next();
    // The step looks for the next code after 3 and does not need the picked row itself to exist.
    EXPECT_EQ(a.text(c().code), c().code_(4));
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
}

} // namespace
} // namespace records_test
