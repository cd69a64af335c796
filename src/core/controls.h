#pragma once

#include "core/signal.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravnik::core {

// One control of the desk as a named value: whatever state the operator sees
// and sets, without a widget behind it. Views mirror these values and ask the
// desk to change them.
struct Control {
    std::string name;
    std::string caption;
    std::string hint;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    int itemIndex = -1;
    std::vector<std::string> items; // list entries, or the lines of a memo
    int maxLength = 0;              // 0: no limit
    bool secret = false;            // a password: never shown, printed or logged
};

enum class Property { Checked, Text, ItemIndex, Items, Enabled, Visible, Caption };

// The desk's controls, in the order they were defined. References returned
// by add(), at() and find() stay valid for the life of the set. Setters
// notify only when the value actually changes, as a control's change event
// fires.
class ControlSet final {
public:
    Control& add(Control control); // throws std::logic_error on a duplicate name
    Control& at(std::string_view name);
    const Control& at(std::string_view name) const;
    Control* find(std::string_view name);
    const Control* find(std::string_view name) const;
    std::vector<const Control*> all() const;

    void setChecked(Control& control, bool checked);
    void setText(Control& control, std::string text);
    void setItemIndex(Control& control, int index);
    void setItems(Control& control, std::vector<std::string> items);
    void setEnabled(Control& control, bool enabled);
    void setVisible(Control& control, bool visible);
    void setCaption(Control& control, std::string caption);

    // (control, property) after every change.
    Signal<const Control&, Property> changed;

private:
    std::vector<std::unique_ptr<Control>> m_controls;
    std::unordered_map<std::string, Control*> m_byName;
};

} // namespace dravnik::core
