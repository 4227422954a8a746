/*
 * Moves quote choices between a QuoteChoices and the widgets showing them, one key at a time. The
 * key's WindowValue picks both the widget class and the member type, so the three switches must
 * agree on each pairing. showChoice() fills a control and takeChoice() reads it back, while
 * choiceText() gives the text form used for saving. Top, Left and Shown describe the window itself
 * and are passed over.
 */
#include "mainwindow/boundcontrols.h"

#include "settings/valueforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace pelko {

namespace {

// A control of another class than the key's WindowValue implies stops a debug build here.
template<typename Control> Control *as(QWidget *control)
{
    auto *result = qobject_cast<Control *>(control);
    Q_ASSERT_X(result, "boundcontrols", "the control does not show this kind of value");
    return result;
}

template<typename Control> const Control *as(const QWidget *control)
{
    const auto *result = qobject_cast<const Control *>(control);
    Q_ASSERT_X(result, "boundcontrols", "the control does not show this kind of value");
    return result;
}

// The reference points into choices, so writing through it changes the caller's object. The key
// must have a field, and Member must be its exact type, or value() or std::get throws.
template<typename Member> Member &member(const WindowKey &key, QuoteChoices &choices)
{
    return *std::get<Member *>(key.field(choices).value());
}

} // namespace

void showChoice(QWidget *control, const WindowKey &key, QuoteChoices &choices)
{
    switch (key.binding->value) {
    case WindowValue::Choice: {
        // A stored text that is no item leaves the list without a selection.
        QComboBox *list = as<QComboBox>(control);
        list->setCurrentIndex(
            list->findText(member<QString>(key, choices), Qt::MatchExactly | Qt::MatchCaseSensitive));
        break;
    }
    case WindowValue::LineForm: {
        // The list holds the line-form names in the order of LineStyle.
        const std::optional<LineStyle> style = member<std::optional<LineStyle>>(key, choices);
        // The enum's number serves as the row: a style of value 2 selects the third item, and no
        // style selects none (-1). takeChoice() reverses this.
        as<QComboBox>(control)->setCurrentIndex(style ? int(*style) : -1);
        break;
    }
    case WindowValue::Text:
        // setText() also clears the box's modified flag, by which frmMAIN knows to show the start
        // of the text.
        as<QLineEdit>(control)->setText(member<QString>(key, choices));
        break;
    case WindowValue::Flag:
        as<QCheckBox>(control)->setChecked(member<bool>(key, choices));
        break;
    case WindowValue::Top:
    case WindowValue::Left:
    case WindowValue::Shown:
        break;
    }
}

void takeChoice(const QWidget *control, const WindowKey &key, QuoteChoices &choices)
{
    switch (key.binding->value) {
    case WindowValue::Choice:
        // With nothing selected this is empty, so a stored text missing from the list is not
        // carried through the control.
        member<QString>(key, choices) = as<QComboBox>(control)->currentText();
        break;
    case WindowValue::LineForm: {
        const int style = as<QComboBox>(control)->currentIndex();
        member<std::optional<LineStyle>>(key, choices) =
            style >= 0 ? std::optional(static_cast<LineStyle>(style)) : std::nullopt;
        break;
    }
    case WindowValue::Text:
        member<QString>(key, choices) = as<QLineEdit>(control)->text();
        break;
    case WindowValue::Flag:
        member<bool>(key, choices) = as<QCheckBox>(control)->isChecked();
        break;
    case WindowValue::Top:
    case WindowValue::Left:
    case WindowValue::Shown:
        break;
    }
}

QString choiceText(const QWidget *control, const WindowKey &key)
{
    switch (key.binding->value) {
    case WindowValue::Choice:
    case WindowValue::LineForm:
        // A line form is therefore saved by its listed name, not by its number.
        return as<QComboBox>(control)->currentText();
    case WindowValue::Text:
        return as<QLineEdit>(control)->text();
    case WindowValue::Flag:
        return flagText(as<QCheckBox>(control)->isChecked());
    case WindowValue::Top:
    case WindowValue::Left:
    case WindowValue::Shown:
        break;
    }
    return {};
}

} // namespace pelko
