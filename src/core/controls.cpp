#include "core/controls.h"

#include <stdexcept>

namespace dravnik::core {

Control& ControlSet::add(Control control)
{
    if (m_byName.contains(control.name)) {
        throw std::logic_error("control defined twice: " + control.name);
    }
    auto owned = std::make_unique<Control>(std::move(control));
    Control& ref = *owned;
    m_byName.emplace(ref.name, &ref);
    m_controls.push_back(std::move(owned));
    return ref;
}

Control* ControlSet::find(std::string_view name)
{
    const auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const Control* ControlSet::find(std::string_view name) const
{
    const auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

Control& ControlSet::at(std::string_view name)
{
    if (Control* control = find(name)) {
        return *control;
    }
    throw std::out_of_range("no control named " + std::string(name));
}

const Control& ControlSet::at(std::string_view name) const
{
    if (const Control* control = find(name)) {
        return *control;
    }
    throw std::out_of_range("no control named " + std::string(name));
}

std::vector<const Control*> ControlSet::all() const
{
    std::vector<const Control*> result;
    result.reserve(m_controls.size());
    for (const auto& control : m_controls) {
        result.push_back(control.get());
    }
    return result;
}

namespace {

template <typename T>
bool assign(T& field, T value)
{
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

void ControlSet::setChecked(Control& control, bool checked)
{
    if (assign(control.checked, checked)) {
        changed(control, Property::Checked);
    }
}

void ControlSet::setText(Control& control, std::string text)
{
    if (assign(control.text, std::move(text))) {
        changed(control, Property::Text);
    }
}

void ControlSet::setItemIndex(Control& control, int index)
{
    if (assign(control.itemIndex, index)) {
        changed(control, Property::ItemIndex);
    }
}

void ControlSet::setItems(Control& control, std::vector<std::string> items)
{
    if (assign(control.items, std::move(items))) {
        changed(control, Property::Items);
    }
}

void ControlSet::setEnabled(Control& control, bool enabled)
{
    if (assign(control.enabled, enabled)) {
        changed(control, Property::Enabled);
    }
}

void ControlSet::setVisible(Control& control, bool visible)
{
    if (assign(control.visible, visible)) {
        changed(control, Property::Visible);
    }
}

void ControlSet::setCaption(Control& control, std::string caption)
{
    if (assign(control.caption, std::move(caption))) {
        changed(control, Property::Caption);
    }
}

} // namespace dravnik::core
