#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <limits>

namespace pelko {

class SettingsStore;

// How a setting's text is read and written; the conversions are those of valueforms.h.
enum class ValueForm { Text, Integer, Number, Flag, Boolean };

// The numbers an integer setting may hold; one outside them reads as the default.
struct Bounds
{
    qint16 minimum = std::numeric_limits<qint16>::min();
    qint16 maximum = std::numeric_limits<qint16>::max();
};

// One entry of the settings store: where it lives, the text its readers pass for a missing key,
// how its text reads and, for an integer text, the range a stored number must lie in to count.
// A numbered key ("TagData_" and an index, a list item's bare index) has its prefix as key.
struct Setting
{
    QStringView section;
    QStringView key;
    QStringView defaultText;
    ValueForm form;
    Bounds bounds = {};

    QString sectionName() const { return section.toString(); }
    QString keyName() const { return key.toString(); }
    // A numbered key: the prefix followed by the index in decimal.
    QString keyName(std::size_t index) const { return key.toString() + QString::number(index); }
    QString defaultValue() const { return defaultText.toString(); }
};

namespace Section {
inline constexpr QStringView System = u"System"; // counts, layout version, numeric options
inline constexpr QStringView Marks = u"Marks";   // the quote marks, key "0" the none entry
inline constexpr QStringView Lines = u"Lines";   // the rule lines, key "0" the none entry
inline constexpr QStringView Window = u"Window"; // the main window's state
} // namespace Section

// Every setting the program keeps, each written here once. The build chooses the default home
// page (PELKO_DEFAULT_HOMEPAGE); empty, the manual is opened instead.
namespace Settings {
using enum ValueForm;
// Any 16-bit whole number: the range every stored integer text is read in.
inline constexpr Bounds Int16{};
// clang-format off
//                                             section          key                       default                     form     bounds
inline constexpr Setting MarksNo{              Section::System, u"MarksNo",               u"0",                       Integer, Int16};
inline constexpr Setting LinesNo{              Section::System, u"LinesNo",               u"0",                       Integer, Int16};
inline constexpr Setting Version{              Section::System, u"Version",               u"0",                       Text};
inline constexpr Setting LineWidth{            Section::System, u"LineWidth",             u"40",                      Integer, Int16};
inline constexpr Setting SpaceWidth{           Section::System, u"SpaceWidth",            u"5",                       Integer, Int16};
inline constexpr Setting AddCheck{             Section::System, u"AddCheck",              u"1",                       Integer, Int16};
inline constexpr Setting LineBreak{            Section::System, u"LineBreak",             u"",                        Text};
inline constexpr Setting TestPageFolder{       Section::System, u"TestPageFolder",        u"",                        Text};
inline constexpr Setting HomePage{             Section::System, u"HomePage",              u"" PELKO_DEFAULT_HOMEPAGE, Text};
inline constexpr Setting QuoteShortcut{        Section::System, u"QuoteShortcut",         u"",                        Text}; // portable key text
inline constexpr Setting QuoteShortcutReported{Section::System, u"QuoteShortcutReported", u"",                        Text}; // keys last reported taken
inline constexpr Setting MarkItem{             Section::Marks,  u"",                      u"",                        Text};
inline constexpr Setting LineItem{             Section::Lines,  u"",                      u"",                        Text};
inline constexpr Setting Top{                  Section::Window, u"Top",                   u"0",                       Number};
inline constexpr Setting Left{                 Section::Window, u"Left",                  u"0",                       Number};
inline constexpr Setting Mark{                 Section::Window, u"Mark",                  u"",                        Text}; // readMarkChoice()
inline constexpr Setting Line{                 Section::Window, u"Line",                  u"",                        Text}; // readLineChoice()
inline constexpr Setting Style{                Section::Window, u"Style",                 u"普通",                    Text};
inline constexpr Setting Visible{              Section::Window, u"Visible",               u"True",                    Boolean};
inline constexpr Setting Tag{                  Section::Window, u"Tag",                   u"0",                       Flag};
inline constexpr Setting TagData{              Section::Window, u"TagData_",              u"",                        Text};
inline constexpr Setting TagB{                 Section::Window, u"TagB_",                 u"0",                       Flag};
inline constexpr Setting TagI{                 Section::Window, u"TagI_",                 u"0",                       Flag};
inline constexpr Setting TagU{                 Section::Window, u"TagU_",                 u"0",                       Flag};
inline constexpr Setting TagS{                 Section::Window, u"TagS_",                 u"0",                       Flag};
inline constexpr Setting TagBR{                Section::Window, u"TagBR",                 u"0",                       Flag};
// clang-format on

// Every row above, for the checks that go over all of them.
inline constexpr Setting All[] = {MarksNo,       LinesNo,
                                  Version,       LineWidth,
                                  SpaceWidth,    AddCheck,
                                  LineBreak,     TestPageFolder,
                                  HomePage,      MarkItem,
                                  LineItem,      Top,
                                  Left,          Mark,
                                  Line,          Style,
                                  Visible,       Tag,
                                  TagData,       TagB,
                                  TagI,          TagU,
                                  TagS,          TagBR,
                                  QuoteShortcut, QuoteShortcutReported};
} // namespace Settings

// The layout the two lists are stored in; a store of another one gets the default rule lines.
inline constexpr QStringView LayoutVersion = u"1.3";
// The lists a first start seeds and the settings dialog's "初期設定" restores.
QStringList defaultQuoteMarks();
QStringList defaultRuleLines();
// "CRLF" under LineBreak keeps CR LF line ends on text that leaves the program.
inline constexpr QStringView KeepCrLf = u"CRLF";

// The stored text, or the setting's default when the key is missing.
QString readStoredText(const SettingsStore &store, const Setting &setting);
QString readStoredText(const SettingsStore &store, const Setting &setting, std::size_t index);
void writeStoredText(SettingsStore &store, const Setting &setting, const QString &value);
void writeStoredText(SettingsStore &store, const Setting &setting, std::size_t index, const QString &value);

// An integer setting: the stored number, or the default when the key is missing, the text is
// no 16-bit whole number or the number lies outside the setting's bounds.
qint16 readInteger(const SettingsStore &store, const Setting &setting);
qint16 defaultInteger(const Setting &setting);
// Writes the number held within the setting's bounds.
void writeInteger(SettingsStore &store, const Setting &setting, int value);

// "Window"/"Mark", by default the first quote mark ("Marks"/"1", itself ">" when missing).
QString readMarkChoice(const SettingsStore &store);
// "Window"/"Line", by default "Lines"/"0", itself the none entry when missing.
QString readLineChoice(const SettingsStore &store);

} // namespace pelko
