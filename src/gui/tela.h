#pragma once
// What the main window asks of the screens it opens as child windows.
class QWidget;

namespace zelta {

class TelaMdi {
public:
    virtual ~TelaMdi() = default;
    // Called once the screen is built and before it is shown; false when it must not open
    // (it has said why and may have asked the main window to open another screen).
    virtual bool aoAbrir() { return true; }
    // Called after a login or a change of user for the screen that was active.
    virtual void ConfigTela() {}
};

}  // namespace zelta
