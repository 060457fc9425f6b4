#pragma once

// What the desktop offers the tray icon: whether a notification area takes icons at all, and
// whether the icon lives in a D-Bus (StatusNotifierItem) host rather than in an X11 tray. The program
// asks the desktop it runs on; tests install a host of their own.
class TrayHost {
public:
    virtual ~TrayHost() = default;
    // Asked at each hide: a host may come or go while the program runs.
    virtual bool Available() const;
    // Asked once, right after the icon is made.
    virtual bool StatusNotifier() const;

    static const TrayHost& Current();
    static void Install(const TrayHost* host);  // nullptr restores the desktop's own
};
