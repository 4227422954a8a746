#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pelko {

using ColorValue = quint32; // 0x00BBGGRR

struct NamedColor
{
    const char *Name;  // lower-case keyword
    const char *Value; // six upper-case hexadecimal digits, red first
};

// The colour keywords HTMLtoVB knows.
extern const std::array<NamedColor, 140> NamedColorTable;

std::optional<ColorValue> HTMLtoVB(const QString &GetColor); // nullopt: conversion error
QString VBtoHTML(ColorValue GetColor);

} // namespace pelko
