#pragma once
// Small books for the check: goods, and tickets saved as the movement screens save them (the
// register lines and their stock changes in one transaction).

#include "database/store.h"

#include <QString>

#include <vector>

namespace books_tests {

struct Line {
    const char* code;
    const char* quantity;
    const char* price;
    const char* amount = nullptr; // price x quantity when not given
};

struct Head {
    const char* date = "2003-07-17";
    const char* partner = "上海汽配";
    const char* operatorName = "管理员";
    const char* settlement = "现金";
};

void addGoods(db::Store& s, const QString& code);
// Saves one ticket; a line may name its own head (for lines that disagree).
void saveTicket(db::Store& s, db::Movement m, const QString& number, const std::vector<Line>& lines, const Head& head = {},
                const std::vector<Head>& lineHeads = {});
// A sound set of books: three products moved by tickets of all four kinds.
void soundBooks(db::Store& s);
// Runs a statement on the books' parts (the data file, or the server's schema of it) with a
// connection of its own (what another tool could do).
void rawSql(const QString& place, const QString& sql);

} // namespace books_tests
