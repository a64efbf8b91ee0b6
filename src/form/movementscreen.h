#pragma once
// The movement screen: one ticket of one register at a time, its lines entered into the
// register's staging table and saved together. The stock-in, stock-out, sales-return and
// purchase-return screens are this screen with a profile: the data that differs as plain fields,
// the few behaviours that differ as named switches.
//
// Controls (object names): Grid1; Commandgroup1 with cadd 登记, csave 保存, ccancel 取消, cexit
// 退出; Text2 ticket number, Text3 date, Combo4 supplier or customer, Combo5 operator, Combo6
// handler, Combo3 settlement method, Combo1 product code, Combo2 part number, Text1 name, Text4
// model, Text5 origin, Text6 unit, Text7 location, Text8 amount, Text9 purchase or unit price;
// with three prices Text10 wholesale, Text11 retail and Text12 quantity, else Text10 quantity.

#include "database/ticket.h"
#include "form/screen.h"

#include <QDate>
#include <QString>

#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {
class Grid;
class LazyTableModel;
class NumberEdit;
class TableComboBox;
}

namespace form {


struct MovementProfile {
    const char* formName;   // "rukudj"
    QString caption;        // window caption
    db::Movement movement;

    // Labels of the ticket number, the date and the supplier or customer, and its list.
    QString numberLabel;
    QString dateLabel;
    QString partnerLabel;
    std::string_view partnerTable;
    std::string_view partnerField;
    std::string_view partnerOrder;

    // Purchase, wholesale and retail price (stock-in), or a unit price alone.
    bool threePrices = false;

    // Texts of the boxes.
    QString zeroQuantity;   // line with quantity 0
    QString nothingToSave;  // Save with no staged line
    QString saveTitle;      // title of the save question
    QString stockTitle;     // title of the stock questions
    struct Box {
        QString title;
        QString text;
    };
    Box codeNotFound;       // product-code lookup finds nothing
    Box partNotFound;       // part-number lookup finds nothing

    // ---- the behaviours that differ ----
    // (The stock checks at line entry and at Save follow from the movement: the movements that take
    // stock are checked.)
    enum class Amount {
        OnEachChange,   // recomputed at each change of the price or the quantity
        OnLeavingPrice, // at each change of the quantity and when the focus leaves the price
    };
    Amount amount = Amount::OnEachChange;
    // A click on the amount box disables it.
    bool clickDisablesAmount = false;
    enum class CancelClears {
        Everything,         // numbers to 0; ticket number, date, product boxes and combos emptied
        Nothing,            // everything stays on show
        ProductAndPartners, // the six combos and the product boxes; number, date, prices stay
    };
    CancelClears cancelClears = CancelClears::Everything;
    QString partnerTip;                    // tooltip of the supplier or customer combo
    QString quantityTip;                   // tooltip and status text of the quantity box
    bool partnerPickMovesToHandler = false;// picking from the partner list moves to the handler
    Screen::Frame frame = Screen::Frame::CloseOnly;
};

class MovementScreen : public Screen {
    Q_OBJECT
public:
    MovementScreen(db::Store& store, QWidget* mainWindow, const MovementProfile& profile);

    const MovementProfile& profile() const { return profile_; }
    const db::ticket::Kind& kind() const { return kind_; }
    // Whose lines this screen stages, saves, cancels and shows.
    const db::ticket::Owner& owner() const { return owner_; }
    bool ticketOpen() const { return open_; }

    // The opening size.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Route { ByCode, ByPart };

    void build();
    QLabel* label(const QString& text, QWidget* buddy);

    // 登记, 保存, 取消.
    void begin();
    void save();
    void cancel();

    void lookup(Route route);
    void fillProduct(const db::Row& product, Route route);
    Route routeInUse() const;
    void enterLine();
    db::Row lineFromScreen() const;
    void recomputeAmount();

    void setEntryEnabled(bool on);
    void setIdle();
    void showRegister();
    void showStaging();
    void showRows(widgets::LazyTableModel* rows, std::string_view table, const db::Condition& where);
    void showDate(const QDate& d);
    void clearProduct();
    void clearCombos();

    const MovementProfile profile_;
    const db::ticket::Kind& kind_;
    const db::ticket::Owner owner_;

    widgets::Grid* grid_ = nullptr;
    // The grid's two sources: the register, and this screen's own staged lines.
    widgets::LazyTableModel* registerRows_ = nullptr;
    widgets::LazyTableModel* stagingRows_ = nullptr;
    QLineEdit* name_ = nullptr;     // Text1
    QLineEdit* number_ = nullptr;   // Text2
    QLineEdit* date_ = nullptr;     // Text3
    QLineEdit* model_ = nullptr;    // Text4
    QLineEdit* origin_ = nullptr;   // Text5
    QLineEdit* unit_ = nullptr;     // Text6
    QLineEdit* location_ = nullptr; // Text7
    widgets::NumberEdit* amount_ = nullptr;  // Text8
    widgets::NumberEdit* price_ = nullptr;   // Text9
    widgets::NumberEdit* wholesale_ = nullptr; // Text10 with three prices
    widgets::NumberEdit* retail_ = nullptr;    // Text11 with three prices
    widgets::NumberEdit* quantity_ = nullptr;  // Text12 or Text10
    widgets::TableComboBox* code_ = nullptr;       // Combo1
    widgets::TableComboBox* part_ = nullptr;       // Combo2
    widgets::TableComboBox* settlement_ = nullptr; // Combo3
    widgets::TableComboBox* partner_ = nullptr;    // Combo4
    widgets::TableComboBox* operator_ = nullptr;   // Combo5
    widgets::TableComboBox* handler_ = nullptr;    // Combo6
    // Under the grid: the number of lines, total quantity and total amount of the ticket shown.
    QLabel* totals_ = nullptr;
    QPushButton* cadd_ = nullptr;
    QPushButton* csave_ = nullptr;
    QPushButton* ccancel_ = nullptr;
    QPushButton* cexit_ = nullptr;

    bool open_ = false;     // a ticket is open
    bool busy_ = false;     // a handler is running (its boxes may move the focus)
    bool closing_ = false;
    QDate ticketDate_;      // the date of the open ticket
    QDate shownDate_;       // what Text3 shows (an empty date: nothing)
    QString shownCode_;     // the product whose attributes the boxes show
    QString shownPart_;     // and its part number
};

} // namespace form
