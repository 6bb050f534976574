// A dialog's or page's control by its id, for tests that fill them in.
#pragma once

#include <stdexcept>
#include <string>

#include <wx/window.h>

namespace QV::Test {

// Throws std::runtime_error when the window holds no control of that id and type.
template <typename Control>
Control& ControlOf(wxWindow& window, int id)
{
    auto* control = dynamic_cast<Control*>(window.FindWindow(id));
    if (control == nullptr)
        throw std::runtime_error("no control " + std::to_string(id));
    return *control;
}

} // namespace QV::Test
