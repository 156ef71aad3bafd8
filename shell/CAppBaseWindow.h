#pragma once
// Window base class (to be completed): owns a platform window and routes its messages.
class CAppBaseWindow {
public:
    CAppBaseWindow() = default;
    virtual ~CAppBaseWindow() = default;
};
