#pragma once

#include <QString>
#include <optional>

namespace pelko {

// Conversions between stored texts and values, in one place for every reader and writer.

// Integer text: a 16-bit signed integer in decimal ("0", "40", "-1"). Reading also takes blanks
// (space, tab) around the number and a leading '+'; writing clamps to the 16-bit range.
std::optional<qint16> parseIntegerText(const QString &text);
QString integerText(int value);

// Number text: a single-precision number in its shortest decimal form ("1770", "-45", "12.5").
// Reading takes decimal notation with an optional exponent ("1.5E+07"), not "inf" or "nan".
std::optional<float> parseNumberText(const QString &text);
QString numberText(float value);

// Flag text: "0" or "1"; read as an integer text, any non-zero value is on.
std::optional<bool> parseFlagText(const QString &text);
QString flagText(bool on);

// Boolean text: "True" or "False"; read in any letter case.
std::optional<bool> parseBooleanText(const QString &text);
QString booleanText(bool value);

// The integer text under section/key as it stands, with no bounds but the 16-bit range, or
// fallback when it is missing or does not convert. readInteger() reads a row of the settings
// table and applies its bounds.
class SettingsStore;
qint16 readUnboundedInteger(const SettingsStore &store, const QString &section, const QString &key,
                            qint16 fallback);

} // namespace pelko
