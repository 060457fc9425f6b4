#pragma once

#include "widgets/TrayHost.h"

// A notification area the test opens and closes by hand: an X11 tray unless told otherwise.
class TestTrayHost : public TrayHost {
public:
    bool Available() const override { return Shows; }
    bool StatusNotifier() const override { return DBus; }

    bool Shows = true;
    bool DBus = false;
};
