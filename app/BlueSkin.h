#pragma once

class QApplication;

// The application's calm blue look: one palette and one font for every window.
class BlueSkin
{
public:
    static void apply(QApplication& app);
};
