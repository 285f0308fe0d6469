// An Office Open XML file saved with a password is a compound file holding
// its package encrypted (the EncryptedPackage stream) and how (the
// EncryptionInfo stream). Excel encrypts with its built-in password
// ("VelvetSweatshop") where the user protected only the workbook's structure
// or sheets, and opens such a file without asking: here it is decrypted with
// that password, by the standard encryption (AES in ECB, SHA-1 keys) or the
// agile one (its algorithms named in XML, the package in 4096-byte segments).
//
// The package is decrypted as the zip reader reads it, 4096 bytes at a time,
// straight from the sectors of the file: neither the encrypted stream nor the
// package is ever held whole. The key's hashing is bounded (10,000,000 rounds,
// as the format allows) and done once for a file whose key is kept (Keys).
// The data-integrity HMAC of the agile form is not checked: the zip reader
// checks every part it unpacks.
#pragma once

#include "platform/package/package.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace workbook_crypto {

struct Key;

// The keys of the encrypted workbooks one reading opens again and again (an
// import opens its file for the sheet list and again for each sheet): a key
// comes from the encryption information and the password alone, so a file
// whose information is the same takes the key kept for it. Holds the last.
class Keys {
public:
    std::shared_ptr<const Key> find(const QByteArray& info) const;
    void keep(const QByteArray& info, std::shared_ptr<const Key> key);
    // How many keys were derived and kept here, and how many openings took a kept one.
    int derived() const { return derived_; }
    int reused() const { return reused_; }

private:
    QByteArray info_;
    std::shared_ptr<const Key> key_;
    int derived_ = 0;
    mutable int reused_ = 0;
};

// Why an encrypted package cannot be read: another password (or an
// encryption the program does not decrypt), encryption data that the format
// does not allow (damaged; what tells which), or a file that ends before the
// sectors its compound file names (cut).
enum class Refusal { None, Password, Damaged, Cut };

struct Unlocked {
    std::unique_ptr<package::Source> package;  // the package, decrypted as it is read
    Refusal refusal = Refusal::None;
    QString what;  // damaged or cut: what is wrong, in Chinese
};

// What a compound file given as an .xlsx workbook holds: a package encrypted
// (for unlock), a workbook saved in the .xls format (its cells in a stream
// of their own), or neither: a file cut short, or a compound file damaged
// (a directory that cannot be read or names no root, or the encryption's
// data without the package it goes with).
enum class Holding { Encrypted, Xls, Cut, Damaged };

struct Held {
    Holding holding = Holding::Damaged;
    QString what;  // cut: where, in Chinese; damaged: the whole refusal, in Chinese
};

Held held_by(const QString& path);

// The package of the encrypted workbook at path, where Excel encrypted it
// with the password it opens a workbook with unasked. keys, where given,
// keeps the key for the next opening.
Unlocked unlock(const QString& path, Keys* keys = nullptr);

}  // namespace workbook_crypto
