#pragma once
// Operator passwords are kept only as salted one-way hashes (libsodium's Argon2id string form);
// a password is never stored, logged or shown.

#include <QString>

namespace db::password {

// The stored form of a password: the hash string with its salt and parameters.
QString hash(const QString& password);
// Whether the password matches a stored hash; false for anything that is not a valid hash.
bool verify(const QString& stored, const QString& password);

// The work a hash costs. Interactive is what operators' passwords get; Minimal is for test
// fixtures, which create many operators. A stored hash carries its own cost when verified.
enum class Cost { Interactive, Minimal };
void setCost(Cost c);

} // namespace db::password
