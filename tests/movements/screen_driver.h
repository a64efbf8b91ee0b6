#pragma once
// Drives a movement screen through its real widgets, with a fresh data directory, a fixed day
// (17 July 2003) and every message box answered and recorded.

#include "database/ticket.h"
#include "form/movementscreen.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

class QLineEdit;

namespace widgets {
class NumberEdit;
class TableComboBox;
}

namespace movements_test {

// The four screens, for tables of cases.
const form::MovementProfile& rukudj();
const form::MovementProfile& chukudj();
const form::MovementProfile& chukuth();
const form::MovementProfile& rukuth();
std::vector<const form::MovementProfile*> allScreens();

db::Fixed2 num(const char* text);

class Screen {
public:
    Screen(db::Store& store, const form::MovementProfile& p);
    ~Screen();
    form::MovementScreen* operator->() const { return w_; }
    form::MovementScreen* widget() const { return w_; }
    bool closed() const { return w_ == nullptr; }

    QPushButton* button(const char* name) const;
    widgets::TableComboBox* combo(const char* name) const;
    QLineEdit* text(const char* name) const;
    widgets::NumberEdit* number(const char* name) const;
    widgets::NumberEdit* price() const;    // Text9
    widgets::NumberEdit* quantity() const; // Text12 or Text10
    widgets::NumberEdit* amount() const;   // Text8

    void click(const char* button);
    void focus(QWidget* w);
    // Types a text into a box that has the focus, replacing what it holds.
    void type(QWidget* w, const QString& ascii);
    // Shows a code in the product-code combo and presses Enter (the lookup).
    void lookupCode(const QString& code);
    void lookupPart(const QString& part);
    // Types a quantity and leaves the box with Tab: the line-entry step.
    void enterQuantity(const char* qty);
    // A whole line: lookup by code, optionally a new price, a quantity, leave.
    void line(const QString& code, const char* qty, const char* price = nullptr);
    void closeWindow();

private:
    form::MovementScreen* w_;
};

struct Product {
    const char* code;
    const char* part;
    const char* name;
    const char* cost;      // 进价
    const char* wholesale; // 批发价
    const char* retail;    // 零售价
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Store& store() { return data.store(); }
    void addProduct(const Product& p);
    void addGoods(); // SP00001 .. SP00003
    void setStock(const char* code, const char* qty, const char* price);
    std::optional<db::Row> stock(const char* code);
    void addTicket(const db::ticket::Kind& k, const QString& number, const char* code = "SP00001");
    int staged(const db::ticket::Kind& k) { return int(store().count(k.stagingTable)); }
    int saved(const db::ticket::Kind& k) { return int(store().count(k.registerTable)); }
    std::vector<db::Row> register_(const db::ticket::Kind& k) { return store().rows(k.registerTable); }

    testing_support::TempData data;
    testing_support::Boxes boxes;
};

} // namespace movements_test
